// One host session with the module: load it, check compatibility, print the platform version,
// create it with the console output (and the serializer message texts), destroy it at the end.
// Records go to the caller's stream; the module's diagnostics and the session's own lines go to
// stderr, so that a script can take the records alone.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include <portway/BaseObject.h>
#include <portway/DiagnosticSources.h>

#include "ConsoleOutput.h"
#include "ModuleLoader.h"

namespace host {

class Session {
public:
    explicit Session(std::ostream& out);
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session();  // destroys the module (the stop text appears) and unloads it

    // An exit code: kExitOk when the module is loaded, compatible and created with the two
    // start arguments (handed to the platform library unchanged).
    int Open(const std::string& modulePath, uint32_t first, uintptr_t second);

    // Without the four lines every session prints: the module, the platform version, and the
    // module's start and stop texts. For the whole process (the --quiet option).
    static void SetQuiet(bool quiet);

    IBaseObject& Base() { return *base_; }
    ConsoleOutput& Output() { return output_; }

private:
    std::ostream& out_;
    ConsoleOutput output_;
    ModuleLoader module_;
    IBaseObject* base_ = nullptr;
    bool created_ = false;
    const BM::Diag::DiagMessageSource* serializerTexts_ = nullptr;
};

}  // namespace host
