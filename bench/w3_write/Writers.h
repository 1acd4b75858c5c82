// The envelope writers of W3, one per contender: each writes one host record as the same text
// into out (cleared first, its capacity kept between calls).
#pragma once

#include <cstdint>
#include <vector>

#include "common/Records.h"

namespace bench {

using EnvelopeWriter = void (*)(const RuntimeInfoRecord& record, std::vector<uint8_t>& out);

void WriteWithPortway(const RuntimeInfoRecord& record, std::vector<uint8_t>& out);
void WriteWithRapidJson(const RuntimeInfoRecord& record, std::vector<uint8_t>& out);
void WriteWithNlohmann(const RuntimeInfoRecord& record, std::vector<uint8_t>& out);

struct WriterContender {
    const char* name;
    EnvelopeWriter write;
};
inline constexpr WriterContender kWriterContenders[] = {
    {"Portway", WriteWithPortway},
    {"RapidJSON", WriteWithRapidJson},
    {"nlohmann", WriteWithNlohmann},
};

}  // namespace bench
