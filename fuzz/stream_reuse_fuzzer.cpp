// Fuzzes one JSON reader fed payload after payload, as a factory reader is reused by a host:
// each payload enters through another way (the buffer's SetData, Assign, Attach or Clear, an
// Assign of the same size, the stream's SetData), and the payload before it was read whole,
// opened and left, or cut short by a throwing hook. Whatever came before, the reused reader must
// read the new bytes exactly as a fresh reader does.
//
// A document left open before new bytes arrive is the host that returns early or catches a
// hook's exception.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "FuzzSupport.h"
#include "converters/ConverterFactory.h"
#include "hostile/HostReaders.h"

namespace {

constexpr size_t kMaxSteps = 16;

class Script {
public:
    Script(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool Done() const { return position_ >= size_; }
    uint8_t Byte() { return position_ < size_ ? data_[position_++] : 0; }
    // Up to 16 MiB, as three bytes, cut to what is left: the payloads reach past 64 KiB.
    DataSpan Span() {
        size_t size = Byte();
        size |= size_t{Byte()} << 8;
        size |= size_t{Byte()} << 16;
        if (size > size_ - position_) size = size_ - position_;
        const DataSpan span{data_ + position_, size};
        position_ += size;
        return span;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
};

enum class Entry { kBufferSetData, kAssign, kAttach, kStreamSetData, kClear, kAssignSameSize };
enum class Leave { kWhole, kOpen, kThrow, kUntouched };

struct HookFault : std::runtime_error {
    HookFault() : std::runtime_error("hook fault") {}
};

// Names of the nested parts of the envelope kinds; the first that opens is entered.
constexpr const char* kNestedNames[] = {"Content", "VariablePermissions", "Archives", "Variables",
                                        "RuntimeInstances"};

// Opens the payload and up to depth nested parts and reads a field or two in them; returns the
// number of levels opened.
size_t OpenAndLeave(CV::IConverter& reader, size_t depth) {
    CV::IInputStream& stream = *reader.GetInputStream();
    if (!reader.BeginObject("Payload", 0)) return 0;
    size_t opened = 1;
    std::wstring wide;
    std::string narrow;
    stream.Read("ConversationId", wide);
    for (size_t level = 0; level < depth; ++level) {
        bool entered = false;
        for (const char* name : kNestedNames) {
            uint32_t version = 0;
            size_t count = 0;
            if (stream.BeginObject(name, version) || stream.BeginCollection(name, count)) {
                entered = true;
                break;
            }
        }
        if (!entered) break;
        ++opened;
        stream.Read("Name", wide);
        stream.Read("VariableName", narrow);
        stream.Read(nullptr, wide);
    }
    return opened;
}

// A read whose hooks throw: at once, or (when levels may stay open) from inside a collection
// they opened.
void ReadAndThrow(CV::IConverter& reader) {
    PropertyList& record = reader.GetProperties();
    for (uint32_t index = 0; index < record.size(); ++index) {
        if (!std::holds_alternative<std::function<bool()>>(record[index])) continue;
        const char* name = reader.GetPropertyName(index);
        record[index] = std::function<bool()>([&reader, index, name]() -> bool {
            if (reader.CreateSubConverter(index) == nullptr) throw HookFault();
            return reader.ReadCollection(
                name, [](size_t) {}, [](size_t) -> bool { throw HookFault(); });
        });
    }
    try {
        if (reader.BeginObject("Payload", 0)) reader.ReadProperties(record);
    } catch (const HookFault&) {
    }
    for (PropertyValue& field : record) {
        if (std::holds_alternative<std::function<bool()>>(field)) field = std::function<bool()>();
    }
}

// A fresh reader's reading of bytes (none for a cleared buffer).
hostile::Reading FreshReading(uint32_t kind, const std::vector<uint8_t>* bytes) {
    std::unique_ptr<CV::IConverter> fresh = ConverterFactoryInstance().CreateConverter(kind, true);
    if (bytes != nullptr)
        fresh->GetInputStream()->GetBuffer()->SetData(DataSpan{bytes->data(), bytes->size()});
    return hostile::ReadAll(*fresh);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::InstallDiagnosticsOnce();
    Script script(data, size);
    const uint32_t kind = 3 + script.Byte() % 4;  // the kinds read through the JSON envelope
    std::unique_ptr<CV::IConverter> reader = ConverterFactoryInstance().CreateConverter(kind, true);
    CV::IInputStream& stream = *reader->GetInputStream();
    CV::IInputStreamBuffer& buffer = *stream.GetBuffer();
    // Bytes handed over in place live until the end of the input; each entry's own copy of what
    // the reader now holds is what a fresh reader gets.
    std::list<std::vector<uint8_t>> attached;
    std::vector<uint8_t> current;
    bool cleared = true;
    for (size_t step = 0; step < kMaxSteps && !script.Done(); ++step) {
        const uint8_t op = script.Byte();
        const auto entry = static_cast<Entry>((op & 0x0F) % 6);
        const auto leave = static_cast<Leave>(op >> 4 & 3);
        const size_t depth = op >> 6;
        DataSpan span{};
        if (entry != Entry::kClear) span = script.Span();
        std::vector<uint8_t> bytes(span.data, span.data + span.size);
        if (entry == Entry::kAssignSameSize) bytes.resize(buffer.GetSize(), ' ');
        switch (entry) {
            case Entry::kBufferSetData:
                buffer.SetData(span);
                break;
            case Entry::kAssign:
            case Entry::kAssignSameSize:
                buffer.Assign(bytes);
                break;
            case Entry::kAttach:
                buffer.Attach(&attached.emplace_back(bytes));
                break;
            case Entry::kStreamSetData:
                stream.SetData(span);
                break;
            case Entry::kClear:
                buffer.Clear();
                break;
        }
        cleared = entry == Entry::kClear;
        current = std::move(bytes);
        const hostile::Reading fresh = FreshReading(kind, cleared ? nullptr : &current);
        {
            // Whatever the last payload left open, nothing of it answers before the next open.
            std::wstring wide;
            uint32_t flags = 0;
            fuzz::Require(!stream.Read("ConversationId", wide) && !stream.Read("Name", wide) &&
                              !stream.Read("Flags", flags),
                          "no read before the new payload is opened");
        }
        switch (leave) {
            case Leave::kWhole: {
                reader->InitProperties();
                fuzz::Require(hostile::ReadAll(*reader) == fresh,
                              "a reused reader reads new bytes as a fresh one does");
                break;
            }
            case Leave::kOpen: {
                OpenAndLeave(*reader, depth);
                break;
            }
            case Leave::kThrow:
                ReadAndThrow(*reader);
                break;
            case Leave::kUntouched:
                break;
        }
    }
    // The last payload once more through the stream, whatever the last step left open.
    if (!cleared) {
        stream.SetData(DataSpan{current.data(), current.size()});
        reader->InitProperties();
        fuzz::Require(hostile::ReadAll(*reader) == FreshReading(kind, &current),
                      "a reused reader reads the last payload as a fresh one does");
    }
    return 0;
}
