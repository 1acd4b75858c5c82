#include "host/Browser.h"

#include <cstdint>

#include <stratum/Stratum.h>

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
    // Released after the reader is detached from it, also when the callback throws. The callback
    // may destroy this browser: nothing of it is used after the call.
    const PlatformBuffer release(buffer);
    if (size == 0 || buffer == nullptr) return false;
    return readers_.HandOut(DataSpan{buffer, size}, reader);
}
