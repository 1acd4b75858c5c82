// What the memory workload measures per contender: the heap held by one parsed document and the
// peak while parsing it, both counted from the replacement operator new.
#pragma once

#include <cstddef>
#include <functional>

#include "common/BenchData.h"

namespace bench {

// Parses text and keeps the document alive until hold returns; false when the parse failed.
using HeldParse = bool (*)(const PaddedPayload& text, const std::function<void()>& hold);

bool HoldPortway(const PaddedPayload& text, const std::function<void()>& hold);
bool HoldRapidJson(const PaddedPayload& text, const std::function<void()>& hold);
bool HoldNlohmann(const PaddedPayload& text, const std::function<void()>& hold);
bool HoldSimdjsonDom(const PaddedPayload& text, const std::function<void()>& hold);

struct MemoryContender {
    const char* name;
    HeldParse parse;
};
inline constexpr MemoryContender kMemoryContenders[] = {
    {"Portway", HoldPortway},
    {"RapidJSON", HoldRapidJson},
    {"nlohmann", HoldNlohmann},
    {"simdjson-dom", HoldSimdjsonDom},
};

}  // namespace bench
