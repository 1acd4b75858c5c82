// portway-host decode --json: one payload file read through a reader of the given kind, printed
// as one JSON document on standard output (everything else goes to standard error).
#pragma once

#include <string>

namespace host {

// An exit code (ExitCodes.h): kExitFailed after a failed read and kExitLeftOver after one
// that leaves bytes over; the document then says "complete": false and the reason, and shows
// what was read only when `partial` asks for it.
int RunDecodeJson(const std::string& modulePath, const std::string& kindText,
                  const std::string& file, bool partial);

}  // namespace host
