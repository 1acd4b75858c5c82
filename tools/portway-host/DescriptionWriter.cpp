/*
 * Turns a parsed JSON tree into calls on a module's converter: the members beside the fields are
 * checked first, then the converter's property list is filled in place, and then the converter
 * writes the object. An array is not written while the list is filled; a hook is stored in its
 * field and does the work during WriteProperties. The hooks come back to FillRecord or SetValue
 * for each item, so a misfit inside an array shows up only after writing has begun. They refer to
 * the JSON tree and the converter, which both have to outlive the write. Each check reports
 * through Fail, and its false travels up to Write.
 */
#include "DescriptionWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <type_traits>
#include <variant>
#include <vector>

#include "EnvelopeHeader.h"
#include "JsonSyntax.h"
#include "Passwords.h"
#include "TextParse.h"

namespace host {
namespace {

using Json = nlohmann::json;

// Counted in bytes of the dumped JSON with its opening quote, so a cut plain ASCII text keeps its
// first 39 characters.
constexpr size_t kShownTextLength = 40;
// These names only escape the unknown-member check in FillRecord. Their values are judged in
// CheckMeta, so a name added here needs its check there.
const char* const kMetaMembers[] = {"kind", "complete", "reason", "envelope", "version"};
const char kGuidExpected[] = "a GUID text like 0123abcd-4567-89ef-0123-456789abcdef";
const char kDateTimeExpected[] = "a date/time text like 2024-02-29T12:34:56.1234567Z";

bool IsMeta(const std::string& name) {
    for (const char* meta : kMetaMembers) {
        if (name == meta) return true;
    }
    return false;
}

// What was given, briefly: scalars as JSON, long texts cut, containers by their kind. A secret
// value is told by its kind alone.
std::string Described(const Json* given, bool secret = false) {
    // A null pointer means an absent member; a member present as JSON null is a value of its own
    // and is told as null.
    if (given == nullptr) return "nothing (the member is missing)";
    if (given->is_object()) return "an object";
    if (given->is_array()) return "an array";
    // This has to come before the dump below, which would put the value itself into the message.
    if (secret) {
        if (given->is_string()) return "a text";
        if (given->is_boolean()) return "true or false";
        if (given->is_null()) return "null";
        return "a number";
    }
    // With the replace handler, bytes that are not valid UTF-8 become replacement characters; the
    // default handler would throw while an error is being reported.
    std::string text = given->dump(-1, ' ', false, Json::error_handler_t::replace);
    // The limit applies to the dumped form, quotes and escapes included, but the size told is that
    // of the text itself: 50 letters dump to 52 bytes, are cut, and are reported as 50 bytes.
    if (given->is_string() && text.size() > kShownTextLength) {
        text = text.substr(0, kShownTextLength) + "...\" (" +
               std::to_string(given->get_ref<const std::string&>().size()) + " bytes)";
    }
    return text;
}

// What a value of each PropertyValue alternative has to be given as.
std::string Expected(size_t alternative) {
    // Looked up by variant index, so the order has to follow the alternatives. CheckMeta relies on
    // it too: it asks for entry 6, the unsigned 32-bit text, for the version.
    static const char* const kExpected[] = {"true or false",
                                            "a signed 16-bit number",
                                            "a signed 32-bit number",
                                            "a signed 64-bit number",
                                            "an unsigned 8-bit number",
                                            "an unsigned 16-bit number",
                                            "an unsigned 32-bit number",
                                            "an unsigned 64-bit number",
                                            "a number",
                                            "a number",
                                            "a text",
                                            "a text",
                                            kDateTimeExpected,
                                            kGuidExpected};
    return alternative < std::size(kExpected) ? kExpected[alternative] : "an array";
}

// Converts only when the number fits the target type, and leaves value untouched otherwise. A
// number written with a fraction or exponent is refused even when it is whole, such as 3.0,
// because the JSON library holds it as floating point.
template <typename Integer>
bool ToInteger(const Json& given, Integer& value) {
    // Tested before is_number_integer, which is true for unsigned numbers as well: a number above
    // the signed 64-bit maximum would come out wrong through int64_t.
    if (given.is_number_unsigned()) {
        const auto number = given.get<uint64_t>();
        // Both sides are unsigned 64-bit here, so no sign conversion can spoil the comparison. For
        // an int16_t target 32767 passes and 32768 is refused.
        if (number > static_cast<uint64_t>(std::numeric_limits<Integer>::max())) return false;
        value = static_cast<Integer>(number);
        return true;
    }
    if (given.is_number_integer()) {
        const auto number = given.get<int64_t>();
        if constexpr (std::is_unsigned_v<Integer>) {
            return false;  // negative: non-negative integers parse as unsigned
        } else {
            if (number < std::numeric_limits<Integer>::min() ||
                number > std::numeric_limits<Integer>::max()) {
                return false;
            }
            value = static_cast<Integer>(number);
            return true;
        }
    }
    return false;
}

// Takes whole numbers as well as fractions. Only the range is checked: a number the target cannot
// hold exactly is rounded without a message.
template <typename Floating>
bool ToFloating(const Json& given, Floating& value) {
    if (!given.is_number()) return false;
    const auto number = given.get<double>();
    // Narrowing a finite double beyond the target's range is undefined behaviour, so it is refused
    // first: 1e39 fits a double but not a float.
    if (std::isfinite(number) && std::fabs(number) > std::numeric_limits<Floating>::max()) {
        return false;
    }
    value = static_cast<Floating>(number);
    return true;
}

}  // namespace

// Builds the full message, for example "$.version: expected an unsigned 32-bit number, got -1",
// and hands it to the overload that stores it.
bool DescriptionWriter::Fail(const std::string& path, const std::string& expected, const Json* got,
                             bool secret) {
    return Fail(path + ": expected " + expected + ", got " + Described(got, secret));
}

// Returns false in every case, so a check can report and stop in one return statement.
bool DescriptionWriter::Fail(const std::string& message) {
    if (error_.empty()) error_ = message;  // the first misfit is the one to mend
    return false;
}

// Meant for one description per instance: error_ is not cleared, so after one failure every later
// call returns false too.
bool DescriptionWriter::Write(CV::IConverter& writer, const Json& description) {
    if (!description.is_object()) return Fail("$", "an object", &description);
    uint32_t version = 0;
    // The meta members go first, so a description of another kind is reported as such and not as a
    // puzzling missing field.
    if (!CheckMeta(description, version) || !FillRecord(writer, description, "$", true)) {
        return false;
    }
    // The version stays 0 when the description gives none.
    const bool begun = writer.BeginObject(nullptr, version);
    const bool written = begun && writer.WriteProperties(writer.GetProperties());
    // Runs even when WriteProperties failed, so that an object once begun is also ended.
    const bool ended = begun && writer.EndObject();
    // Looked at before the three results: a failed hook has left a message with its exact path,
    // which says more than the general refusal below. It also catches a hook failure that the
    // converter did not pass on.
    if (!error_.empty()) return false;
    if (!begun || !written || !ended) return Fail("the module's writer refused the record");
    return true;
}

// Every member checked here is optional, and an absent one passes. Only the version and the
// envelope's time stamp are kept; the others are compared or type-checked and then dropped.
bool DescriptionWriter::CheckMeta(const Json& description, uint32_t& version) {
    if (const auto kind = description.find("kind"); kind != description.end()) {
        unsigned given = 0;
        if (!ToInteger(*kind, given) || given != kind_) {
            return Fail("$.kind", std::to_string(kind_) + " (the kind being encoded)", &*kind);
        }
    }
    if (const auto complete = description.find("complete"); complete != description.end()) {
        if (!complete->is_boolean() || !complete->get<bool>()) {
            return Fail("$.complete", "true (a partial record cannot be encoded)", &*complete);
        }
    }
    if (const auto reason = description.find("reason"); reason != description.end()) {
        if (!reason->is_string()) return Fail("$.reason", "a text", &*reason);
    }
    // FillRecord lets both names through for any kind, so this is the place that refuses them for
    // kinds without an envelope.
    for (const char* member : {"envelope", "version"}) {
        if (!envelope_ && description.contains(member)) {
            return Fail(std::string("$.") + member,
                        "no such member (only the envelope kinds 3 to 6 have it)",
                        &description[member]);
        }
    }
    if (const auto given = description.find("version"); given != description.end()) {
        if (!ToInteger(*given, version)) return Fail("$.version", Expected(6), &*given);
    }
    if (const auto envelope = description.find("envelope"); envelope != description.end()) {
        return CheckEnvelope(*envelope);
    }
    return true;
}

// Apart from the time stamp nothing is taken over from the header: the other members may only
// repeat what the module writes anyway, so a different value is refused instead of being lost.
bool DescriptionWriter::CheckEnvelope(const Json& envelope) {
    if (!envelope.is_object()) return Fail("$.envelope", "an object", &envelope);
    // The module's writer writes these values; the tool adds the time stamp only.
    const Json written = {
        {"PackageVersion", 1}, {"ConversationId", ""}, {"ClientId", ""}, {"Flags", 0}};
    for (const auto& member : envelope.items()) {
        const std::string path = MemberPath("$.envelope", member.key());
        const Json& value = member.value();
        if (member.key() == "CreationTimestamp") {
            int64_t nanoseconds = 0;
            // Null counts as not given: timestamp_ stays empty and RunEncode falls back to the
            // current time.
            if (value.is_null()) continue;
            // The parsed number is only a validity test; the text is kept as it was given.
            if (!value.is_string() || !ParseDateTimeText(value.get<std::string>(), nanoseconds)) {
                return Fail(path, kDateTimeExpected, &value);
            }
            timestamp_ = value.get<std::string>();
        } else if (const auto fixed = written.find(member.key()); fixed != written.end()) {
            // JSON values compare by value across number types: for PackageVersion both 1 and 1.0
            // pass, while 2 and the text "1" do not.
            if (value != *fixed) {
                return Fail(path,
                            fixed->dump() + " (the module's envelope writer writes only that)",
                            &value);
            }
        } else {
            return Fail(path,
                        "one of the header members PackageVersion, CreationTimestamp, "
                        "ConversationId, ClientId, Flags",
                        &value);
        }
    }
    return true;
}

// Matches record and object in both directions: first every field of the record must have a
// member, then every member must belong to a field. It serves the top-level object and, through
// WriteObjects, each object in an array.
bool DescriptionWriter::FillRecord(CV::IConverter& converter, const Json& object,
                                   const std::string& path, bool meta) {
    if (!object.is_object()) return Fail(path, "an object", &object);
    // A reference to the converter's own list: values set here are the ones WriteProperties later
    // gets.
    PropertyList& record = converter.GetProperties();
    std::vector<std::string> names;
    for (size_t i = 0; i < record.size(); ++i) {
        const auto index = static_cast<uint32_t>(i);
        const char* name = converter.GetPropertyName(index);
        names.emplace_back(name != nullptr ? name : "");
        const std::string fieldPath = MemberPath(path, names.back());
        const auto given = object.find(names.back());
        const Json* value = given != object.end() ? &*given : nullptr;
        PropertyValue& field = record[i];
        // A field that holds a function is a collection; all others are scalars set at once.
        if (std::holds_alternative<std::function<bool()>>(field)) {
            if (value == nullptr || !value->is_array()) {
                // This sub-converter is made only to word the message and is dropped straight
                // away.
                const bool objects = converter.CreateSubConverter(index) != nullptr;
                return Fail(fieldPath, objects ? "an array of objects" : "an array", value);
            }
            if (!SetHook(converter, index, *value, fieldPath)) return false;
        } else if (value == nullptr) {
            // A missing scalar is an error and does not leave the converter's default to be
            // written.
            return Fail(fieldPath, Expected(field.index()), nullptr);
        } else if (!SetValue(field, *value, fieldPath, IsPasswordField(names.back()))) {
            return false;
        }
    }
    for (const auto& member : object.items()) {
        // Inside array items meta is false, so a member such as "kind" is unknown there unless the
        // record has a field of that name.
        if (meta && IsMeta(member.key())) continue;
        if (std::find(names.begin(), names.end(), member.key()) != names.end()) continue;
        std::string known;
        for (const std::string& name : names) known += (known.empty() ? "" : ", ") + name;
        return Fail(MemberPath(path, member.key()) + ": expected one of the members " + known +
                    ", got the unknown member " + Json(member.key()).dump());
    }
    return true;
}

// The alternative that value already holds decides which JSON is accepted, so the caller must have
// set it beforehand; only the content changes. The template serves both record fields and
// collection elements.
template <typename Value>
bool DescriptionWriter::SetValue(Value& value, const Json& given, const std::string& path,
                                 bool password) {
    const size_t alternative = value.index();
    bool fits = false;
    // An alternative without a branch below leaves fits false and is reported as a misfit.
    std::visit(
        [&](auto& target) {
            using T = std::decay_t<decltype(target)>;
            // bool is an integral type in C++ as well, so it needs its branch before the integer
            // one, which would refuse true and false.
            if constexpr (std::is_same_v<T, bool>) {
                fits = given.is_boolean();
                if (fits) target = given.get<bool>();
            } else if constexpr (std::is_integral_v<T>) {
                fits = ToInteger(given, target);
            } else if constexpr (std::is_floating_point_v<T>) {
                fits = ToFloating(given, target);
            } else if constexpr (std::is_same_v<T, std::string>) {
                fits = given.is_string();
                if (fits) target = given.get<std::string>();
            } else if constexpr (std::is_same_v<T, std::wstring>) {
                fits = given.is_string();
                if (fits) target = FromUtf8(given.get<std::string>());
            } else if constexpr (std::is_same_v<T, BM::CDateTime>) {
                // JSON null leaves this at -1, which is then what the field is set to; a text
                // replaces it with the parsed time.
                int64_t nanoseconds = -1;
                fits =
                    given.is_null() ||
                    (given.is_string() && ParseDateTimeText(given.get<std::string>(), nanoseconds));
                if (fits) target.SetNanoseconds(nanoseconds);
            } else if constexpr (std::is_same_v<T, BM::CGuid>) {
                // Stays empty for JSON null, so the GUID is then set from no bytes.
                std::vector<uint8_t> bytes;
                fits = given.is_null() ||
                       (given.is_string() && ParseGuidText(given.get<std::string>(), bytes));
                if (fits) target.SetBytes(bytes);
            }
        },
        value);
    if (fits && envelope_ && given.is_string() &&
        given.get_ref<const std::string&>().find('\0') != std::string::npos) {
        // The JSON writer ends a text at its first NUL: the rest would be lost unseen.
        return Fail(path, "a text without U+0000 (the envelope's JSON writer ends a text there)",
                    &given, password);
    }
    if (fits) return true;
    if (password && given.is_object()) {
        return Fail(path,
                    "the password as a text (decode shows only its length, which cannot "
                    "be encoded)",
                    &given, true);
    }
    return Fail(path, Expected(alternative), &given, password);
}

bool DescriptionWriter::SetHook(CV::IConverter& converter, uint32_t index, const Json& items,
                                const std::string& path) {
    // A field whose index yields a sub-converter holds objects; any other plain elements.
    const bool objects = converter.CreateSubConverter(index) != nullptr;
    // Runs long after FillRecord has moved on, so the path is copied, while the items are referred
    // to inside the description. The converter can be held by reference because the hook sits in
    // its own list.
    std::get<std::function<bool()>>(converter.GetProperties()[index]) = [this, &converter, index,
                                                                         &items, path, objects] {
        return objects ? WriteObjects(converter, index, items, path)
                       : WriteElements(converter, index, items, path);
    };
    return true;
}

bool DescriptionWriter::WriteObjects(CV::IConverter& converter, uint32_t index, const Json& items,
                                     const std::string& path) {
    return converter.WriteCollection(converter.GetPropertyName(index), items.size(), [&](size_t i) {
        // Each item gets a fresh converter with its own record, so no value carries over from the
        // item before. It lives until the end of this callback, and the hooks for nested arrays
        // run within that time.
        std::unique_ptr<CV::IConverter> item = converter.CreateSubConverter(index);
        if (!item) return Fail("the module's writer gave no converter for " + path);
        if (!FillRecord(*item, items[i], ItemPath(path, i), false)) return false;
        const bool begun = item->BeginObject(nullptr, 0);
        const bool written = begun && item->WriteProperties(item->GetProperties());
        // EndObject stands before written on purpose: the other way round, a failed
        // WriteProperties would skip it and leave the object open.
        return begun && item->EndObject() && written;
    });
}

bool DescriptionWriter::WriteElements(CV::IConverter& converter, uint32_t index, const Json& items,
                                      const std::string& path) {
    return converter.WritePropertyCollection(
        index, items.size(), [&](size_t i, ElementValue& element) {
            // The alternative is settled once, on the first item. Later items go straight to
            // SetValue and rely on the element still holding it.
            if (i == 0) {
                // The element alternative the writer takes: the plain ones are tried in turn. A
                // GUID cannot be made here (its constructor lives in the module), but the
                // writer's ReadElement turns the element into an empty one where it takes GUIDs.
                using Setter = void (*)(ElementValue&);
                // Only the type of each value matters, since SetValue overwrites the content. The
                // first one accepted wins, so the order decides when a writer would take several.
                static const Setter kCandidates[] = {
                    [](ElementValue& e) { e = std::wstring(); },
                    [](ElementValue& e) { e = std::string(); },
                    [](ElementValue& e) { e = uint32_t{0}; },
                    [](ElementValue& e) { e = int32_t{0}; },
                    [](ElementValue& e) { e = uint64_t{0}; },
                    [](ElementValue& e) { e = int64_t{0}; },
                    [](ElementValue& e) { e = uint16_t{0}; },
                    [](ElementValue& e) { e = int16_t{0}; },
                    [](ElementValue& e) { e = uint8_t{0}; },
                    [](ElementValue& e) { e = false; },
                    [](ElementValue& e) { e = 0.0; },
                    [](ElementValue& e) { e = 0.0F; },
                };
                bool found = false;
                for (const Setter set : kCandidates) {
                    set(element);
                    found = converter.CanWriteElement(index, element);
                    if (found) break;
                }
                if (!found) {
                    converter.ReadElement(index, element);
                    // The result of ReadElement is not used; what counts is whether the element
                    // now holds a GUID that the writer accepts.
                    found = std::holds_alternative<BM::CGuid>(element) &&
                            converter.CanWriteElement(index, element);
                }
                if (!found) {
                    return Fail("the module's writer takes no element the tool knows at " + path);
                }
            }
            // Range and type are checked for each item, so with 32-bit unsigned elements [1,
            // 4294967296] fails at index 1, after the first item has been handed over.
            return SetValue(element, items[i], ItemPath(path, i), false);
        });
}

}  // namespace host
