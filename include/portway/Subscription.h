// CV::DH::ISubscription: drains the payloads the platform collected for one topic.
#pragma once

#include <cstdint>
#include <functional>

#include <portway/Converter.h>

namespace CV::DH {

// Owned by the request handler that created it.
class ISubscription {
public:
    virtual ~ISubscription() = default;  // slot 0: releases the platform subscription, then the reader
    // slot 1: calls back once per payload with the subscription's reader (the same one for every
    // payload, now over that payload's bytes) and the platform's accompanying buffer. The bytes
    // live only during the call. True when at least one payload was delivered.
    virtual bool FetchPayloads(
        std::function<bool(CV::IConverter& reader, const uint8_t* accompanying)> callback) = 0;
    virtual bool IsValid() = 0;  // slot 2: a platform subscription and a reader are held
};

}  // namespace CV::DH
