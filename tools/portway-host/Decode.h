// portway-host decode: reads one payload file through a reader of the given kind and prints the
// record with its nested parts, or why it cannot be read.
#pragma once

#include <ostream>
#include <string>

namespace host {

// The readable name of a converter kind 0..8, or null.
const char* KindName(unsigned kind);

// An exit code (ExitCodes.h).
int RunDecode(std::ostream& out, const std::string& modulePath, const std::string& kindText,
              const std::string& file);

}  // namespace host
