// The exit codes of portway-host, for scripts that run it.
#pragma once

namespace host {

enum ExitCode : int {
    kExitOk = 0,
    kExitFailed = 1,         // the session or the payload could not be completed
    kExitUsage = 2,          // bad command line
    kExitModuleMissing = 3,  // the module or its entry point cannot be loaded
    kExitIncompatible = 4,   // the module answers IsCompatible with false
    kExitUnreadable = 5,     // a payload file or scenario folder cannot be read
    kExitUnknownKind = 6,    // the module has no converter for the kind
    kExitLeftOver = 7,       // the kind's record ends before the payload does: likely another kind
};

}  // namespace host
