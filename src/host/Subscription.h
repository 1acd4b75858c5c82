// CV::DH::CSubscription: one platform topic subscription and the reader converter that every
// payload of it is read through.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <portway/Subscription.h>

namespace CV::DH {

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
    void SetConverter(std::unique_ptr<CV::IConverter> converter) {
        converter_ = std::move(converter);
    }

private:
    void* subscription_ = nullptr;               // null when the platform gave none
    std::unique_ptr<CV::IConverter> converter_;  // empty for a kind without reader
};

}  // namespace CV::DH
