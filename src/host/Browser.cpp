#include "host/Browser.h"

#include <cstdint>

#include <stratum/Stratum.h>

#include "converters/ProviderConverters.h"
#include "host/LoadedPayload.h"
#include "host/PlatformBuffer.h"

CBrowser::CBrowser(void* handler, const wchar_t* kindName)
    : kindName_(kindName != nullptr ? kindName : L"") {
    if (!kindName_.empty() && handler != nullptr) browser_ = ::CreateBrowser(handler, kindName);
}

CBrowser::~CBrowser() {
    if (browser_ != nullptr) ::DestroyBrowser(browser_);
}

bool CBrowser::IsValid() {
    return browser_ != nullptr;
}

bool CBrowser::GetProviders(std::function<bool(CV::IConverter&)> reader) {
    if (browser_ == nullptr) return false;
    uint8_t* buffer = nullptr;
    const size_t size = ::GetProviders(browser_, &buffer);
    // Declared before the converter, so the converter is gone before its bytes are released.
    const PlatformBuffer release(buffer);
    if (size == 0 || buffer == nullptr) return false;

    DH::CConvProviders providers(0, true);  // binary vector reader
    providers.InitProperties();
    const LoadedPayload loaded(providers, DataSpan{buffer, size});
    // An empty callback throws std::bad_function_call here, after which the buffer is released.
    return reader(providers);
}
