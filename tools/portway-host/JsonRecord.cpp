#include "JsonRecord.h"

#include <charconv>
#include <cstdint>
#include <string>

#include "Passwords.h"
#include "Text.h"

namespace host {
namespace {

using Json = nlohmann::ordered_json;

// PropertyValue alternatives (include/portway/Property.h).
enum Alternative : size_t {
    kBool = 0,
    kLastSigned = 3,
    kFirstUnsigned = 4,
    kLastUnsigned = 7,
    kFloat = 8,
    kDouble = 9,
    kNarrow = 10,
    kWide = 11,
    kDateTime = 12,
    kGuid = 13,
};

// The whole text must parse: "12" gives the number 12, while "12x" or a value out of range stays a
// string, so nothing is lost.
template <typename Number>
Json NumberJson(const std::string& text) {
    Number number{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc{} || end != text.data() + text.size()) return Json(text);
    return Json(number);
}

// One value from its listing text; texts come as the values themselves.
Json ValueJson(size_t alternative, const std::string& text) {
    if (alternative == kBool) return Json(text == "true");
    if (alternative <= kLastSigned) return NumberJson<int64_t>(text);
    if (alternative <= kLastUnsigned) return NumberJson<uint64_t>(text);
    // A float's text is parsed as a double too, so "0.1" prints as 0.1; going through a float
    // would show 0.10000000149011612.
    if (alternative == kFloat || alternative == kDouble) return NumberJson<double>(text);
    // An undefined time or empty GUID is recognised by its text, compared with what the same
    // formatter gives for -1 or a zeroed GUID.
    if (alternative == kDateTime) return text == DateTimeText(-1) ? Json(nullptr) : Json(text);
    if (alternative == kGuid) return text == GuidText({}) ? Json(nullptr) : Json(text);
    return Json(text);
}

Json ScalarJson(const RecordField& field) {
    if (field.alternative == kWide) {
        return field.secret ? PasswordJson(field.wide) : Json(ToUtf8(field.wide));
    }
    if (field.alternative == kNarrow) {
        return field.secret ? Json{{"bytes", field.narrow.size()}} : Json(field.narrow);
    }
    return ValueJson(field.alternative, field.value);
}

Json CollectionJson(const RecordField& field) {
    Json items = Json::array();
    for (const RecordNode& object : field.objects) items.push_back(RecordToJson(object));
    if (field.alternative == kWide) {
        for (const std::wstring& element : field.wideElements) {
            items.push_back(field.secret ? PasswordJson(element) : Json(ToUtf8(element)));
        }
    } else {
        for (const std::string& element : field.elements) {
            items.push_back(ValueJson(field.alternative, element));
        }
    }
    return items;
}

}  // namespace

Json PasswordJson(const std::wstring& password) {
    // The inner braces are a pair that starts with a string, which the library reads as one object
    // member, not as an array.
    return Json{{"characters", CharacterCount(password)}};
}

Json RecordToJson(const RecordNode& node) {
    Json object = Json::object();
    if (!node.entered) return object;
    for (const RecordField& field : node.fields) {
        if (!field.nested) {
            // A nested field that was never reached gets no member, which keeps it distinct from
            // one that was reached and is empty, shown as [].
            object[field.name] = ScalarJson(field);
        } else if (field.reached) {
            object[field.name] = CollectionJson(field);
        }
    }
    return object;
}

}  // namespace host
