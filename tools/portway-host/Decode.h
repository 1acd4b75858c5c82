// portway-host decode: reads one payload file through a reader of the given kind and prints the
// record with its nested parts, or why it cannot be read.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace host {

// A kind given on the command line: decimal digits only.
bool ParseKind(const std::string& text, unsigned& kind);
// The whole file, when it can be read and is not too large for a payload; else error is set.
bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error);

// The readable name of a converter kind 0..8, or null.
const char* KindName(unsigned kind);

// An exit code (ExitCodes.h).
int RunDecode(std::ostream& out, const std::string& modulePath, const std::string& kindText,
              const std::string& file);

}  // namespace host
