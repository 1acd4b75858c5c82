// The generic parsers of W6, one per contender: a whole JSON text into the contender's document
// tree. The result is the number of members of the root object, or -1 when the parse failed.
#pragma once

#include "common/BenchData.h"

namespace bench {

using DocumentParser = long (*)(const PaddedPayload& text);

long ParseWithPortway(const PaddedPayload& text);
long ParseWithRapidJson(const PaddedPayload& text);
long ParseWithSimdjsonDom(const PaddedPayload& text);

struct ParserContender {
    const char* name;
    DocumentParser parse;
};
inline constexpr ParserContender kParserContenders[] = {
    {"Portway", ParseWithPortway},
    {"RapidJSON", ParseWithRapidJson},
    {"simdjson-dom", ParseWithSimdjsonDom},
};

}  // namespace bench
