#include "host/Subscription.h"

#include <memory>

#include <stratum/Stratum.h>

#include "host/PlatformBuffer.h"
#include "serializer/BinaryVector.h"
#include "serializer/JsonInputStream.h"

namespace CV::DH {

namespace {

// A callback that threw (or returned) half way through its payload leaves the shared reader's
// stream inside that payload: objects still open, the old document or collection frames still
// held. Each payload is read from its own top level, so that state goes before the next one.
void Restart(CV::IInputStream& input) {
    if (auto* json = dynamic_cast<CJsonInputStream*>(&input)) {
        json->Restart();
    } else if (auto* binary = dynamic_cast<CBinaryVectorInput*>(&input)) {
        binary->Restart();
    }
}

}  // namespace

CSubscription::~CSubscription() {
    if (subscription_ != nullptr) ::DestroySubscription(subscription_);
    converter_.reset();
}

bool CSubscription::IsValid() {
    return subscription_ != nullptr && converter_ != nullptr;
}

bool CSubscription::FetchPayloads(
    std::function<bool(CV::IConverter& reader, const uint8_t* accompanying)> callback) {
    if (subscription_ == nullptr || converter_ == nullptr || !callback) return false;
    bool delivered = false;
    for (;;) {
        uint8_t* accompanying = nullptr;
        uint8_t* payload = nullptr;
        const size_t size = ::GetPayloadFromSubscription(subscription_, &accompanying, &payload);
        // Released in reverse order of declaration: the accompanying buffer first, then the
        // payload, after the callback and also when it throws.
        const PlatformBuffer releasePayload(payload);
        const PlatformBuffer releaseAccompanying(accompanying);
        const std::shared_ptr<CV::IInputStream> input = converter_->GetInputStream();
        if (size != 0 && accompanying != nullptr && payload != nullptr && input != nullptr) {
            // The same converter and record serve every payload; only the bytes change.
            Restart(*input);
            input->GetBuffer()->SetData(DataSpan{payload, size});
            callback(*converter_, accompanying);  // its result does not stop the drain
            delivered = true;
        }
        if (size == 0) break;
    }
    return delivered;
}

}  // namespace CV::DH
