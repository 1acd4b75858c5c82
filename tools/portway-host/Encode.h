// portway-host encode: a record described in JSON (as decode --json prints it) written by the
// module's own writer of the given kind; the payload bytes go to standard output.
#pragma once

#include <string>

namespace host {

// An exit code (ExitCodes.h). For the envelope kinds the tool adds the "CreationTimestamp"
// header member, which the module's writer leaves out (the description's value, else the
// current time), unless asWritten asks for the writer's bytes unchanged. Nothing reaches
// standard output unless the whole record was written.
int RunEncode(const std::string& modulePath, const std::string& kindText, const std::string& file,
              bool asWritten);

}  // namespace host
