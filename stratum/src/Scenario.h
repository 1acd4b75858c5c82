// What the stand-in serves: the built-in scenario, and the scenario folder that can replace it.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include <stratum/StratumControl.h>

namespace stratum {

struct Scenario {
    std::vector<std::wstring> dataHubs;
    std::vector<std::pair<std::wstring, std::wstring>> mappings;  // (user, store)
    std::map<std::wstring, BufferAnswer> providers;               // by browser kind name
    std::map<std::string, std::vector<PayloadAnswer>> topicPayloads;
    std::vector<PayloadAnswer> anyTopicPayloads;
    std::optional<BufferAnswer> userData;
};

// The built-in scenario's pieces; the payload names double as their file names in a folder.
Scenario BuildDefaultScenario();
Bytes BuildDefaultProviders(uint32_t browserKind);
Bytes BuildDefaultUserData();
std::vector<std::pair<std::string, std::string>> DefaultPayloads();  // (name, JSON text)

bool ReadScenarioFolder(const std::string& path, Scenario& scenario, std::string& error);
bool WriteScenarioFolder(const std::string& path, const Scenario& scenario, std::string& error);

}  // namespace stratum
