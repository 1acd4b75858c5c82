// CV::DH::IBrowser: lists the data providers of one browser kind.
#pragma once

#include <functional>

#include <portway/Converter.h>

namespace CV::DH {

// Owned by the request handler that opened it.
class IBrowser {
public:
    virtual ~IBrowser() = default;  // slot 0: releases the platform browser
    // slot 1: hands a provider-list reader (kind 2 layout, one "Container" hook field) to the
    // callback; the reader and its bytes live only during the call. The callback's result, or
    // false when nothing was delivered.
    virtual bool GetProviders(std::function<bool(CV::IConverter&)> reader) = 0;
    virtual bool IsValid() = 0;  // slot 2: a platform browser is held
};

}  // namespace CV::DH
