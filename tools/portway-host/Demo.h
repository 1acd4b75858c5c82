// portway-host demo: a whole host session against the platform library, printed for a person.
#pragma once

#include <ostream>
#include <string>

namespace host {

// The topic the demo subscribes to (the stand-in serves its payloads to every topic).
inline constexpr const char* kDemoTopic = "Project/RuntimeInformation";

// scenarioDir empty: the platform library's built-in scenario. An exit code (ExitCodes.h).
int RunDemo(std::ostream& out, const std::string& modulePath, const std::string& scenarioDir);

}  // namespace host
