// RapidJSON DOM with its default flags and allocator, a fresh Document per text.
#include <rapidjson/document.h>

#include "w6_generic/Parsers.h"

namespace bench {

long ParseWithRapidJson(const PaddedPayload& text) {
    rapidjson::Document document;
    document.Parse(text.data(), text.size());
    if (document.HasParseError() || !document.IsObject()) return -1;
    return static_cast<long>(document.MemberCount());
}

}  // namespace bench
