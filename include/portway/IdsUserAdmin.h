// CV::PW::IIdsUserAdmin: user data and passwords through the platform's identity service.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <portway/Converter.h>

namespace CV::PW {

// Owned by the host. Requests are bytes the host serialized; they are forwarded unchanged.
class IIdsUserAdmin {
public:
    virtual ~IIdsUserAdmin() = default;  // slot 0: releases nothing in the platform
    // slot 1: hands a user-information reader (kind 8) to the callback; it and its bytes live
    // only during the call. The callback's result, or false when nothing was delivered.
    virtual bool GetUserData(const std::vector<uint8_t>& request,
                             std::function<bool(CV::IConverter&)> reader) = 0;
    virtual bool ValidateUserPassword(const std::vector<uint8_t>& request) = 0;  // slot 2
    virtual bool ChangeUserPassword(const std::vector<uint8_t>& request) = 0;    // slot 3
};

}  // namespace CV::PW
