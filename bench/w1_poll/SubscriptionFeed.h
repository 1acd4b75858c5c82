// The real poll path: envelopes served by the stand-in platform library from a scenario folder
// and read through a subscription's FetchPayloads, as a host receives them (platform buffers,
// their release, the stream's restart per payload, the hooks). Only host-facing interfaces are
// used, so whatever the module does inside a poll is what gets measured.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <portway/Handler.h>

#include "common/BenchData.h"
#include "common/Records.h"

namespace bench {

class SubscriptionFeed {
public:
    // Writes the payloads into a fresh scenario folder (payloads/NNNNN.json, in order) and
    // starts the module with it as a host does (Create with the folder). The stand-in serves one
    // folder at a time: Subscribe hands it this feed's folder again when another one was loaded
    // since. The folder is removed with the feed.
    explicit SubscriptionFeed(const std::vector<const PaddedPayload*>& payloads);
    ~SubscriptionFeed();
    SubscriptionFeed(const SubscriptionFeed&) = delete;
    SubscriptionFeed& operator=(const SubscriptionFeed&) = delete;

    size_t size() const { return count_; }

    // A new subscription, which will receive every payload of the folder once.
    CV::DH::ISubscription* Subscribe();
    void Unsubscribe(CV::DH::ISubscription* subscription);

    // One poll: each payload read into a fresh record handed to `each` with its index. False
    // when a payload failed to read or not every payload came.
    static bool Drain(CV::DH::ISubscription& subscription, size_t expected,
                      const std::function<void(size_t, RuntimeInfoRecord&)>& each);

    // One Drain of a fresh subscription, records dropped, timed alone (making and destroying
    // the subscription, and the stand-in's copy of its queue, are not): its seconds, or a
    // negative value when a payload failed.
    double TimedPoll();

    // The stand-in on its own, for scale: a library subscription drained with the same calls
    // and releases that FetchPayloads makes, nothing read. Returns the payloads served.
    void* SubscribeStandIn();
    static size_t DrainStandIn(void* subscription);
    static void UnsubscribeStandIn(void* subscription);

private:
    void Activate();

    std::string folder_;
    size_t count_ = 0;
    std::unique_ptr<IHandler> handler_;
    void* standInHandler_ = nullptr;
};

// The feeds of W1 (the 2,000 small envelopes) and W2 (the large envelope, kLargeCopies times so
// that all but the first are read by a converter that has read one before), made on first use.
inline constexpr size_t kLargeCopies = 4;
SubscriptionFeed& SmallEnvelopeFeed();
SubscriptionFeed& LargeEnvelopeFeed();

}  // namespace bench
