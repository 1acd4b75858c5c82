#include "host/IdsUserAdmin.h"

#include <stratum/Stratum.h>

#include "host/PlatformBuffer.h"

namespace CV::PW {

bool IdsUserAdmin::GetUserData(const std::vector<uint8_t>& request,
                               std::function<bool(CV::IConverter&)> reader) {
    if (handler_ == nullptr) return false;
    uint8_t* buffer = nullptr;
    const size_t size = ::GetUserData(handler_, request.data(), request.size(), &buffer);
    // Released after the reader is detached from it, also when the callback throws. The callback
    // may destroy this object: nothing of it is used after the call.
    const PlatformBuffer release(buffer);
    if (size == 0 || buffer == nullptr) return false;
    return readers_.HandOut(DataSpan{buffer, size}, reader);
}

bool IdsUserAdmin::ValidateUserPassword(const std::vector<uint8_t>& request) {
    return handler_ != nullptr && ::ValidateUserPassword(handler_, request.data(), request.size());
}

bool IdsUserAdmin::ChangeUserPassword(const std::vector<uint8_t>& request) {
    return handler_ != nullptr && ::ChangeUserPassword(handler_, request.data(), request.size());
}

}  // namespace CV::PW
