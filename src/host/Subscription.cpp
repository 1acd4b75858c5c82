#include "host/Subscription.h"

#include <utility>

#include <stratum/Stratum.h>

#include "host/LoadedPayload.h"
#include "host/PlatformBuffer.h"

namespace CV::DH {

// GCC cannot see that the destructor takes the address back out of the subscription (or that the
// subscription is gone by then).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif
CSubscription::Drain::Drain(Drain*& slot) : slot_(&slot) {
    slot = this;
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

CSubscription::~CSubscription() {
    if (subscription_ != nullptr) ::DestroySubscription(subscription_);
    if (drain_ != nullptr) {
        // Destroyed from inside its own callback: the running drain still holds the reader.
        drain_->Orphan(std::move(converter_));
    }
    converter_.reset();
}

bool CSubscription::IsValid() {
    return subscription_ != nullptr && converter_ != nullptr;
}

bool CSubscription::FetchPayloads(
    std::function<bool(CV::IConverter& reader, const uint8_t* accompanying)> callback) {
    if (subscription_ == nullptr || converter_ == nullptr || !callback) return false;
    // A poll from inside this subscription's own callback: the outer one is on a payload.
    if (drain_ != nullptr) return false;
    // Declared first, so that it outlives everything below, the reader it may adopt included.
    const Drain drain(drain_);

    CConverter& reader = *converter_;  // kept alive by drain.orphan if the host destroys us
    bool delivered = false;
    while (!drain.SubscriptionDestroyed()) {
        uint8_t* accompanying = nullptr;
        uint8_t* payload = nullptr;
        const size_t size = ::GetPayloadFromSubscription(subscription_, &accompanying, &payload);
        // Released in reverse order of declaration: the accompanying buffer first, then the
        // payload, after the callback and also when it throws. A platform that hands out one
        // buffer as both gets it back once.
        const PlatformBuffer releasePayload(payload);
        const PlatformBuffer releaseAccompanying(accompanying != payload ? accompanying : nullptr);
        if (size != 0 && accompanying != nullptr && payload != nullptr) {
            const LoadedPayload loaded(reader, DataSpan{payload, size});
            if (loaded.IsLoaded()) {
                callback(reader, accompanying);  // its result does not stop the drain
                delivered = true;
            }
        }
        if (size == 0) break;
    }
    return delivered;
}

}  // namespace CV::DH
