// CV::PW::IdsUserAdmin: user data and password requests through the platform's identity service.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <portway/IdsUserAdmin.h>

#include "converters/IdentityConverters.h"
#include "host/KeptReaders.h"

namespace CV::PW {

class IdsUserAdmin final : public IIdsUserAdmin {
public:
    // The handler belongs to the request handler that created this object; it is not released.
    explicit IdsUserAdmin(void* handler) : handler_(handler) {}

    bool GetUserData(const std::vector<uint8_t>& request,
                     std::function<bool(CV::IConverter&)> reader) override;
    bool ValidateUserPassword(const std::vector<uint8_t>& request) override;
    bool ChangeUserPassword(const std::vector<uint8_t>& request) override;

    void ForgetHandler() { handler_ = nullptr; }  // the identity session could not be opened
    bool HasHandler() const { return handler_ != nullptr; }

private:
    void* handler_;  // not owned; null: every operation fails without a platform call
    KeptReaders<IDS::CConvUserInfoData> readers_;
};

}  // namespace CV::PW
