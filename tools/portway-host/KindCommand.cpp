/*
 * Does the checks and set-up that come before a payload is read or written. Each function returns
 * kExitOk or a code that the caller can return as it is.
 */
#include "KindCommand.h"

#include <iostream>

#include "Decode.h"
#include "ExitCodes.h"

namespace host {

// The kind is checked before the file is opened, so a bad kind is reported even when the file is
// unreadable too.
int ReadKindAndFile(const std::string& kindText, const std::string& file, unsigned& kind,
                    std::vector<uint8_t>& bytes) {
    if (!ParseKind(kindText, kind)) {
        std::cerr << "portway-host: unknown kind '" << kindText
                  << "' (kinds are the numbers 0 to 8)\n";
        return kExitUnknownKind;
    }
    std::string error;
    if (!ReadFile(file, bytes, error)) {
        std::cerr << "portway-host: " << error << "\n";
        return kExitUnreadable;
    }
    return kExitOk;
}

// The converter comes from the session's factory, so callers declare the session first and let it
// outlive the converter.
int CreateKindConverter(Session& session, const std::string& modulePath, unsigned kind, bool input,
                        std::unique_ptr<CV::IConverter>& converter) {
    if (const int opened = session.Open(modulePath, 0, 0); opened != kExitOk) return opened;
    converter = session.Base().GetConverterFactory().CreateConverter(kind, input);
    // A converter without a stream in the wanted direction counts as missing, so after kExitOk
    // callers use that stream without a null check.
    const bool streamed = converter && (input ? converter->GetInputStream() != nullptr
                                              : converter->GetOutputStream() != nullptr);
    if (!streamed) {
        std::cerr << "portway-host: unknown kind " << kind << ": the module has no "
                  << (input ? "reader" : "writer") << " for it (kinds are 0 to 8)\n";
        return kExitUnknownKind;
    }
    return kExitOk;
}

}  // namespace host
