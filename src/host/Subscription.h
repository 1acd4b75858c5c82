// CV::DH::CSubscription: one platform topic subscription and the reader converter that every
// payload of it is read through.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <portway/Subscription.h>

#include "converters/Converter.h"

namespace CV::DH {

// The host may destroy the subscription (itself, or through its data-hub session or handler)
// and may poll it again from inside its own callback: the drain then stops after the current
// payload, and the nested poll fails without asking the platform.
class CSubscription final : public ISubscription {
public:
    CSubscription() = default;
    CSubscription(const CSubscription&) = delete;
    CSubscription& operator=(const CSubscription&) = delete;
    ~CSubscription() override;

    bool FetchPayloads(
        std::function<bool(CV::IConverter& reader, const uint8_t* accompanying)> callback) override;
    bool IsValid() override;

    // Both are owned from here on; the request handler sets them right after construction.
    void SetLibrarySubscription(void* subscription) { subscription_ = subscription; }
    void SetConverter(std::unique_ptr<CConverter> converter) { converter_ = std::move(converter); }

private:
    // Lives on the stack of a running FetchPayloads and is known to the subscription meanwhile.
    class Drain {
    public:
        explicit Drain(Drain*& slot);
        Drain(const Drain&) = delete;
        Drain& operator=(const Drain&) = delete;
        ~Drain() {
            if (slot_ != nullptr) *slot_ = nullptr;
        }

        // The subscription is being destroyed: it hands over its reader and is forgotten.
        void Orphan(std::unique_ptr<CConverter> reader) {
            orphan_ = std::move(reader);
            slot_ = nullptr;
        }
        bool SubscriptionDestroyed() const { return slot_ == nullptr; }

    private:
        Drain** slot_;  // the subscription's drain_, null once it is destroyed
        // The reader of a subscription destroyed inside the callback, kept until the callback
        // has returned and the reader is detached from the payload.
        std::unique_ptr<CConverter> orphan_;
    };

    void* subscription_ = nullptr;          // null when the platform gave none
    std::unique_ptr<CConverter> converter_;  // empty for a kind without reader
    Drain* drain_ = nullptr;                // set while FetchPayloads runs
};

}  // namespace CV::DH
