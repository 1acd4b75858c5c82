// CBrowser: the provider browser of one browser kind; hands the platform's provider list to the
// host's callback through a provider-list reader.
#pragma once

#include <functional>
#include <string>

#include <portway/Browser.h>

#include "converters/ProviderConverters.h"
#include "host/KeptReaders.h"

class CBrowser final : public CV::DH::IBrowser {
public:
    // kindName may be null or empty, and handler null: the browser is then invalid and the
    // platform is not asked for one.
    CBrowser(void* handler, const wchar_t* kindName);
    CBrowser(const CBrowser&) = delete;
    CBrowser& operator=(const CBrowser&) = delete;
    ~CBrowser() override;

    bool GetProviders(std::function<bool(CV::IConverter&)> reader) override;
    bool IsValid() override;

    const std::wstring& GetKindName() const { return kindName_; }

private:
    const std::wstring kindName_;
    void* browser_ = nullptr;  // owned; null when the platform gave none
    KeptReaders<DH::CConvProviders> readers_;
};
