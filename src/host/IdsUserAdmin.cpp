#include "host/IdsUserAdmin.h"

#include <stratum/Stratum.h>

#include "converters/IdentityConverters.h"
#include "host/LoadedPayload.h"
#include "host/PlatformBuffer.h"

namespace CV::PW {

bool IdsUserAdmin::GetUserData(const std::vector<uint8_t>& request,
                               std::function<bool(CV::IConverter&)> reader) {
    if (handler_ == nullptr) return false;
    uint8_t* buffer = nullptr;
    const size_t size = ::GetUserData(handler_, request.data(), request.size(), &buffer);
    // Declared before the converter, so the converter is gone before its bytes are released.
    const PlatformBuffer release(buffer);
    if (size == 0 || buffer == nullptr) return false;

    IDS::CConvUserInfoData userInfo(0, true);  // binary vector reader
    userInfo.InitProperties();
    const LoadedPayload loaded(userInfo, DataSpan{buffer, size});
    // An empty callback throws std::bad_function_call here, after which the buffer is released.
    return reader(userInfo);
}

bool IdsUserAdmin::ValidateUserPassword(const std::vector<uint8_t>& request) {
    return handler_ != nullptr && ::ValidateUserPassword(handler_, request.data(), request.size());
}

bool IdsUserAdmin::ChangeUserPassword(const std::vector<uint8_t>& request) {
    return handler_ != nullptr && ::ChangeUserPassword(handler_, request.data(), request.size());
}

}  // namespace CV::PW
