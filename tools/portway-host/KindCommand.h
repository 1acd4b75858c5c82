// The start that decode --json and encode share: the kind from the command line, the file's
// bytes, and a reader or writer of the kind from an open session with the module.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <portway/Converter.h>

#include "Session.h"

namespace host {

// An exit code (ExitCodes.h); the reason is printed on standard error.
int ReadKindAndFile(const std::string& kindText, const std::string& file, unsigned& kind,
                    std::vector<uint8_t>& bytes);

// Opens the session and makes a reader (input) or writer of the kind; an exit code.
int CreateKindConverter(Session& session, const std::string& modulePath, unsigned kind, bool input,
                        std::unique_ptr<CV::IConverter>& converter);

}  // namespace host
