// The host records every contender fills or writes from: the runtime-information payload of the
// poll path (W1-W3) and the provider list (W4). Equality is what the reference checks compare.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <portway/DateTime.h>
#include <portway/Guid.h>

namespace bench {

// The envelope header. The module reads it but hands it to nobody, so only the peers' copies
// are compared.
struct PayloadHeader {
    uint32_t packageVersion = 0;
    BM::CDateTime creationTimestamp;
    std::wstring conversationId;
    std::wstring clientId;
    uint32_t flags = 0;
};

// A variable permission (value: permission level) or an archive variable (aggregation type).
struct VariableRecord {
    std::wstring name;
    uint32_t value = 0;
};

struct ArchiveRecord {
    std::wstring name;
    std::wstring identifier;
    std::vector<VariableRecord> variables;
    std::wstring baseArchiveIdentifier;
};

struct RuntimeInfoRecord {
    PayloadHeader header;
    std::wstring name;
    std::vector<BM::CGuid> instances;
    std::wstring rsa;
    std::vector<VariableRecord> permissions;
    std::vector<ArchiveRecord> archives;
};

struct ProviderRecord {
    std::wstring type;
    std::wstring instanceId;
    bool isOnline = false;
    std::wstring providerName;
    std::wstring version;
};

// Empty when equal, else where the first difference is.
std::string DiffContent(const RuntimeInfoRecord& expected, const RuntimeInfoRecord& actual);
std::string DiffHeader(const PayloadHeader& expected, const PayloadHeader& actual);
std::string DiffProviders(const std::vector<ProviderRecord>& expected,
                          const std::vector<ProviderRecord>& actual);

// Sizes for the throughput counters.
size_t CountVariables(const RuntimeInfoRecord& record);

}  // namespace bench
