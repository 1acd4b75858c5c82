// The generic parsers of W6, one per contender: a whole JSON text into the contender's document
// tree, then a walk over every value of it, as a host that wants the data must make: each number
// read as a double, each string's length taken. The sums let the check compare the work done.
// The module's tree holds an object's "Version" member as the object's version, read as a
// number while parsing, not as a member; the peers read such a member too, but count it apart
// (versions), so that the sums compare the same values.
#pragma once

#include <cstdint>

#include "common/BenchData.h"

namespace bench {

struct TreeSums {
    bool parsed = false;
    uint64_t rootMembers = 0;
    uint64_t values = 0;       // every value, containers included
    uint64_t numbers = 0;
    double numberSum = 0;      // in document order
    uint64_t stringBytes = 0;  // string values (not member names), unescaped UTF-8
    uint64_t versions = 0;     // "Version" members with a number (peers only)
    double versionSum = 0;
};

using DocumentParser = TreeSums (*)(const PaddedPayload& text);

TreeSums ParseWithPortway(const PaddedPayload& text);
TreeSums ParseWithRapidJson(const PaddedPayload& text);
TreeSums ParseWithSimdjsonDom(const PaddedPayload& text);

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
