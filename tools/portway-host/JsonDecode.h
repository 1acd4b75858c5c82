// portway-host decode --json: one payload file read through a reader of the given kind, printed
// as one JSON document on standard output (everything else goes to standard error).
#pragma once

#include <string>

namespace host {

// An exit code (ExitCodes.h): kExitFailed after a partial read, whose document still shows
// what was read, with "complete": false and the reason.
int RunDecodeJson(const std::string& modulePath, const std::string& kindText,
                  const std::string& file);

}  // namespace host
