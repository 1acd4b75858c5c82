// Readers and writers that take a payload apart, or put one together, the way a host does:
// hooks in the record, collections, sub-converters and siblings. Shared by the hostile-input
// suite and the fuzz targets, so both drive every nested part of every kind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <portway/Converter.h>
#include <portway/Strings.h>

#include "support/RecordScalars.h"

namespace hostile {

using test::Scalars;
using test::ScalarsOf;

// One event per nested part a reader completed, in reading order: a collection's count, an
// element, or a nested object's fields once that object was read whole. A read cut short
// therefore yields a prefix of the events of the whole read.
struct Event {
    enum class What { kCount, kElement, kObject } what;
    size_t count = 0;
    std::optional<ElementValue> element;
    Scalars object;

    bool operator==(const Event&) const = default;
};

struct Reading {
    bool ok = false;
    Scalars record;  // the top-level record after the read, whatever its result
    std::vector<Event> nested;

    bool operator==(const Reading&) const = default;
};

// Readable failure messages: fields and elements as text, hooks as "hook".
inline std::ostream& operator<<(std::ostream& out, const std::optional<ElementValue>& field) {
    if (!field) return out << "hook";
    std::visit(
        [&out](const auto& value) {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, std::wstring>) {
                out << "L\"" << BM::UTF16StringToUTF8String(value) << '"';
            } else if constexpr (std::is_same_v<T, std::string>) {
                out << '"' << value << '"';
            } else if constexpr (std::is_same_v<T, BM::CGuid>) {
                out << BM::UTF16StringToUTF8String(value.ToString());
            } else if constexpr (std::is_same_v<T, BM::CDateTime>) {
                out << BM::UTF16StringToUTF8String(value.ToString());
            } else {
                out << +value;
            }
        },
        *field);
    return out;
}

inline std::ostream& operator<<(std::ostream& out, const Scalars& scalars) {
    out << '{';
    for (size_t i = 0; i < scalars.size(); ++i) out << (i ? ", " : "") << scalars[i];
    return out << '}';
}

inline std::ostream& operator<<(std::ostream& out, const Reading& reading) {
    out << (reading.ok ? "ok " : "failed ") << reading.record;
    for (const Event& event : reading.nested) {
        switch (event.what) {
            case Event::What::kCount:
                out << " [" << event.count << ']';
                break;
            case Event::What::kElement:
                out << ' ' << event.element;
                break;
            case Event::What::kObject:
                out << ' ' << event.object;
                break;
        }
    }
    return out;
}

namespace detail {

inline bool IsHook(const PropertyValue& field) {
    return std::holds_alternative<std::function<bool()>>(field);
}

inline bool ReadNested(CV::IConverter& converter, std::vector<Event>& events);

// Reads one element object of a collection with `item` and records it when it was read whole.
inline bool ReadItemObject(CV::IConverter& item, const char* name, std::vector<Event>& events) {
    if (!item.BeginObject(name, 0)) return false;
    ReadNested(item, events);
    const bool read = item.ReadProperties(item.GetProperties());
    // A host closes what it opened, also after a failed read.
    const bool closed = item.EndObject();
    if (read)
        events.push_back({Event::What::kObject, 0, std::nullopt, ScalarsOf(item.GetProperties())});
    return read && closed;
}

// Puts a hook into every hook field of the converter's record that reads its nested part:
// objects through sub-converters (every second one a sibling of the one before), elements
// through the property-collection operation.
inline bool ReadNested(CV::IConverter& converter, std::vector<Event>& events) {
    PropertyList& record = converter.GetProperties();
    for (uint32_t index = 0; index < record.size(); ++index) {
        if (!IsHook(record[index])) continue;
        const char* name = converter.GetPropertyName(index);
        std::unique_ptr<CV::IConverter> probe = converter.CreateSubConverter(index);
        if (probe != nullptr) {
            record[index] = std::function<bool()>([&converter, &events, index, name] {
                std::unique_ptr<CV::IConverter> previous;
                return converter.ReadCollection(
                    name,
                    [&events](size_t count) {
                        events.push_back({Event::What::kCount, count, std::nullopt, {}});
                    },
                    [&](size_t i) {
                        std::unique_ptr<CV::IConverter> item;
                        if (i % 2 == 1 && previous != nullptr) item = previous->CreateSibling();
                        if (item != nullptr) {
                            item->InitProperties();
                        } else {
                            item = converter.CreateSubConverter(index);
                        }
                        if (item == nullptr) return false;
                        const bool read = ReadItemObject(*item, name, events);
                        previous = std::move(item);
                        return read;
                    });
            });
        } else {
            record[index] = std::function<bool()>([&converter, &events, index] {
                return converter.ReadPropertyCollection(
                    index,
                    [&events](size_t count) {
                        events.push_back({Event::What::kCount, count, std::nullopt, {}});
                    },
                    [&events](size_t, ElementValue& element) {
                        events.push_back({Event::What::kElement, 0, element, {}});
                        return true;
                    });
            });
        }
    }
    return true;
}

}  // namespace detail

// Reads the whole payload under the reader's input stream into a Reading.
inline Reading ReadAll(CV::IConverter& reader) {
    Reading reading;
    detail::ReadNested(reader, reading.nested);
    const bool begun = reader.BeginObject("Payload", 0);
    const bool read = begun && reader.ReadProperties(reader.GetProperties());
    const bool ended = reader.EndObject();
    reading.ok = begun && read && ended;
    reading.record = ScalarsOf(reader.GetProperties());
    // The hooks refer to this call's locals; a later read installs its own.
    for (PropertyValue& field : reader.GetProperties()) {
        if (detail::IsHook(field)) field = std::function<bool()>();
    }
    return reading;
}

// Values for records, taken from fuzzer bytes (zeros once they run out). Wide strings are
// well-formed UTF-16 without NUL unless raw units are allowed, which only the binary vector
// carries as they are: the JSON writer converts to UTF-8 and ends a string at its first NUL.
class ValueSource {
public:
    ValueSource(const uint8_t* data, size_t size, bool rawUnits)
        : data_(data), size_(size), rawUnits_(rawUnits) {}

    uint8_t Byte() { return position_ < size_ ? data_[position_++] : 0; }
    uint32_t U32() {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) value = (value << 8) | Byte();
        return value;
    }
    size_t Count() { return Byte() % 4; }

    std::string Narrow() {
        std::string text;
        for (size_t n = Byte() % 24; n > 0; --n) text.push_back(static_cast<char>(Byte()));
        return text;
    }

    std::wstring Wide() {
        std::wstring text;
        for (size_t n = Byte() % 24; n > 0; --n) {
            const uint8_t lead = Byte();
            if (lead < 0x80) {
                text.push_back(static_cast<wchar_t>(lead != 0 || rawUnits_ ? lead : L' '));
                continue;
            }
            const uint32_t unit = (static_cast<uint32_t>(Byte()) << 8) | Byte();
            if (rawUnits_) {
                text.push_back(static_cast<wchar_t>(unit));
            } else if (unit >= 0xD800 && unit <= 0xDFFF) {
                // A pair: the high half from these bits, the low half from the next byte.
                text.push_back(static_cast<wchar_t>(0xD800 | (unit & 0x3FF)));
                text.push_back(static_cast<wchar_t>(0xDC00 | (Byte() << 2) | (lead & 3)));
            } else {
                text.push_back(static_cast<wchar_t>(unit != 0 ? unit : L' '));
            }
        }
        return text;
    }

    BM::CGuid Guid() {
        std::vector<uint8_t> bytes(16);
        for (uint8_t& byte : bytes) byte = Byte();
        BM::CGuid guid;
        guid.SetBytes(bytes);
        return guid;
    }

    // A new value of the alternative the field holds.
    template <typename Variant>
    void Fill(Variant& field) {
        std::visit(
            [this](auto& value) {
                using T = std::decay_t<decltype(value)>;
                if constexpr (std::is_same_v<T, bool>) {
                    value = (Byte() & 1) != 0;
                } else if constexpr (std::is_same_v<T, uint32_t>) {
                    value = U32();
                } else if constexpr (std::is_same_v<T, std::string>) {
                    value = Narrow();
                } else if constexpr (std::is_same_v<T, std::wstring>) {
                    value = Wide();
                } else if constexpr (std::is_same_v<T, BM::CGuid>) {
                    value = Guid();
                }
            },
            field);
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
    bool rawUnits_;
};

namespace detail {

inline void WriteNested(CV::IConverter& converter, ValueSource& values, std::vector<Event>& events);

// Fills the writer's scalar fields from values and puts hooks into its hook fields that write
// nested parts made up on the way, recording each as the reader will see it.
inline void WriteNested(CV::IConverter& converter, ValueSource& values,
                        std::vector<Event>& events) {
    PropertyList& record = converter.GetProperties();
    for (uint32_t index = 0; index < record.size(); ++index) {
        if (!IsHook(record[index])) {
            values.Fill(record[index]);
            continue;
        }
        const char* name = converter.GetPropertyName(index);
        if (converter.CreateSubConverter(index) != nullptr) {
            record[index] = std::function<bool()>([&converter, &values, &events, index, name] {
                const size_t count = values.Count();
                events.push_back({Event::What::kCount, count, std::nullopt, {}});
                return converter.WriteCollection(name, count, [&](size_t) {
                    std::unique_ptr<CV::IConverter> item = converter.CreateSubConverter(index);
                    WriteNested(*item, values, events);
                    const uint32_t version = values.Byte() % 3;
                    const bool written = item->BeginObject(name, version) &&
                                         item->WriteProperties(item->GetProperties());
                    const bool closed = item->EndObject();
                    events.push_back(
                        {Event::What::kObject, 0, std::nullopt, ScalarsOf(item->GetProperties())});
                    return written && closed;
                });
            });
            continue;
        }
        // Element collections: whichever element type the converter accepts.
        BM::CGuid guid;
        guid.SetBytes(std::vector<uint8_t>(16, 1));
        const bool guids = converter.CanWriteElement(index, ElementValue{guid});
        record[index] = std::function<bool()>([&converter, &values, &events, index, guids] {
            const size_t count = values.Count();
            events.push_back({Event::What::kCount, count, std::nullopt, {}});
            return converter.WritePropertyCollection(
                index, count, [&values, &events, guids](size_t, ElementValue& element) {
                    if (guids) {
                        element = values.Guid();
                    } else {
                        element = values.Wide();
                    }
                    events.push_back({Event::What::kElement, 0, element, {}});
                    return true;
                });
        });
    }
}

}  // namespace detail

// Writes one payload made up from values with the writer; the Reading is what a reader of the
// same kind must get back from the bytes.
inline Reading WriteAll(CV::IConverter& writer, ValueSource& values) {
    Reading expected;
    detail::WriteNested(writer, values, expected.nested);
    const uint32_t version = 1 + values.Byte() % 3;
    const bool begun = writer.BeginObject("Payload", version);
    const bool written = begun && writer.WriteProperties(writer.GetProperties());
    const bool ended = writer.EndObject();
    expected.ok = begun && written && ended;
    expected.record = ScalarsOf(writer.GetProperties());
    for (PropertyValue& field : writer.GetProperties()) {
        if (detail::IsHook(field)) field = std::function<bool()>();
    }
    return expected;
}

}  // namespace hostile
