// The envelope readers of the poll path, one per contender: each fills the same host record from
// one runtime-information payload. W2 reuses them on the large envelope.
#pragma once

#include <portway/Converter.h>

#include "common/BenchData.h"
#include "common/Records.h"

namespace bench {

// False when the payload does not hold a complete runtime-information envelope. Each reader
// keeps its parser or converter between calls, as a subscription does.
using EnvelopeReader = bool (*)(const PaddedPayload& payload, RuntimeInfoRecord& record);

bool ReadWithPortway(const PaddedPayload& payload, RuntimeInfoRecord& record);
// What ReadWithPortway does once the payload is under the reader's stream: the host's callback.
bool ReadRuntimeInformation(CV::IConverter& reader, RuntimeInfoRecord& record);
bool ReadWithRapidJson(const PaddedPayload& payload, RuntimeInfoRecord& record);
bool ReadWithNlohmann(const PaddedPayload& payload, RuntimeInfoRecord& record);
bool ReadWithSimdjsonDom(const PaddedPayload& payload, RuntimeInfoRecord& record);
bool ReadWithSimdjsonOnDemand(const PaddedPayload& payload, RuntimeInfoRecord& record);

struct EnvelopeContender {
    const char* name;
    EnvelopeReader read;
    bool fillsHeader;  // the module hands its header to nobody
};
inline constexpr EnvelopeContender kEnvelopeContenders[] = {
    {"Portway", ReadWithPortway, false},
    {"RapidJSON", ReadWithRapidJson, true},
    {"nlohmann", ReadWithNlohmann, true},
    {"simdjson-dom", ReadWithSimdjsonDom, true},
    {"simdjson-ondemand", ReadWithSimdjsonOnDemand, true},
};

}  // namespace bench
