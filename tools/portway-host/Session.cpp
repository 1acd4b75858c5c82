/*
 * Takes one module through load, compatibility check, creation and destruction. Open notes how far
 * it came in base_, serializerTexts_ and created_, and the destructor reads these to undo just
 * what was done. SetQuiet has to come before a Session is constructed to reach its output, because
 * the constructor copies the process-wide flag.
 */
#include "Session.h"

#include <iostream>

#include "ExitCodes.h"
#include "Text.h"

namespace host {
namespace {

bool quietSessions = false;

}  // namespace

Session::Session(std::ostream& out) : out_(out), output_(std::cerr) {
    output_.SetQuiet(quietSessions);
}

void Session::SetQuiet(bool quiet) {
    quietSessions = quiet;
}

int Session::Open(const std::string& modulePath, uint32_t first, uintptr_t second) {
    if (!module_.Load(modulePath)) {
        std::cerr << "portway-host: " << module_.GetError() << "\n";
        return kExitModuleMissing;
    }
    base_ = module_.GetBaseObjectPointer();
    if (!base_->IsCompatible(PORTWAY_INTERFACE_VERSION)) {
        std::cerr << "portway-host: " << modulePath
                  << " is not compatible with interface version " PORTWAY_INTERFACE_VERSION "\n";
        // Cleared so that no pointer to an incompatible interface is kept.
        base_ = nullptr;
        return kExitIncompatible;
    }
    if (!quietSessions) {
        std::cerr << "module: " << modulePath << " (interface " PORTWAY_INTERFACE_VERSION ")\n";
        const wchar_t* version = base_->GetVersionString();
        std::cerr << "platform version: " << (version != nullptr ? ToUtf8(version) : "(none)")
                  << "\n";
    }

    // Without a registered source the module's reports by id reach no one.
    if (module_.addSource != nullptr && module_.serializerSource != nullptr) {
        const BM::Diag::DiagMessageSource* texts = module_.serializerSource();
        if (texts != nullptr && module_.addSource(texts)) serializerTexts_ = texts;
    }
    created_ = base_->Create(output_, first, second);
    return kExitOk;
}

Session::~Session() {
    // Destroy comes before the message source is removed, so that a report by id during it can
    // still find its text. The module_ member is destroyed after this body, and before output_.
    if (base_ != nullptr && created_) base_->Destroy(output_);
    if (serializerTexts_ != nullptr && module_.removeSource != nullptr) {
        module_.removeSource(serializerTexts_);
    }
    out_.flush();
}

}  // namespace host
