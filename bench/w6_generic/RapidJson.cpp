// RapidJSON DOM with its default flags and allocator, a fresh Document per text.
#include <rapidjson/document.h>

#include "w6_generic/Parsers.h"

namespace bench {
namespace {

// Recurses depth first in document order, which keeps the floating-point additions in the order
// TreeSums states. For {"Version":2,"a":1} it counts two values, the object and a, and one
// version.
void Walk(const rapidjson::Value& value, TreeSums& sums) {
    ++sums.values;
    if (value.IsNumber()) {
        ++sums.numbers;
        sums.numberSum += value.GetDouble();
    } else if (value.IsString()) {
        sums.stringBytes += value.GetStringLength();
    } else if (value.IsObject()) {
        for (const auto& member : value.GetObject()) {
            // Only a numeric Version is set apart; one holding a string or an object is walked
            // like any other member.
            if (member.value.IsNumber() && member.name == "Version") {
                ++sums.versions;
                sums.versionSum += member.value.GetDouble();
            } else {
                Walk(member.value, sums);
            }
        }
    } else if (value.IsArray()) {
        for (const auto& item : value.GetArray()) Walk(item, sums);
    }
}

}  // namespace

TreeSums ParseWithRapidJson(const PaddedPayload& text) {
    TreeSums sums;
    rapidjson::Document document;
    document.Parse(text.data(), text.size());
    // A text whose root is an array or a scalar is reported as not parsed, even if it is valid
    // JSON.
    if (document.HasParseError() || !document.IsObject()) return sums;
    sums.parsed = true;
    sums.rootMembers = document.MemberCount();
    Walk(document, sums);
    return sums;
}

}  // namespace bench
