#include "w1_poll/SubscriptionFeed.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include <portway/Diagnostics.h>
#include <portway/Subscription.h>

#include <stratum/Stratum.h>
#include <stratum/StratumControl.h>

#include "common/Check.h"
#include "host/BaseObject.h"
#include "w1_poll/Readers.h"

namespace bench {
namespace {

// The module's diagnostics go nowhere: a failed read shows in the result, and printing would
// be timed along with the poll.
class QuietOutput final : public BM::Diag::IDiagXOutput {
public:
    bool IsMessageEnabled(uint32_t) override { return false; }
    void OutputMessage(const DiagLocation&, uint32_t, uint32_t, const std::wstring&) override {}
    bool IsTraceEnabled(uint32_t) override { return false; }
    void OutputTrace(const DiagLocation&, uint32_t, uint32_t, const std::wstring&) override {}
    bool IsTextEnabled(uint32_t) override { return false; }
    void OutputText(const DiagLocation&, uint32_t, uint32_t, const std::wstring&) override {}
};

QuietOutput& Output() {
    static QuietOutput output;
    return output;
}

const SubscriptionFeed* g_active = nullptr;  // the feed whose folder the stand-in serves

constexpr const char* kTopic = "Project/RuntimeInformation";
constexpr uint32_t kRuntimeInformationKind = 3;

}  // namespace

SubscriptionFeed::SubscriptionFeed(const std::vector<const PaddedPayload*>& payloads)
    : count_(payloads.size()) {
    namespace fs = std::filesystem;
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    const fs::path folder =
        fs::temp_directory_path() / ("portway-bench-" + std::to_string(stamp));
    fs::create_directories(folder / "payloads");
    // The zero-padded index makes name order equal to payload order: 7 becomes 00007.json, which
    // sorts before 00010.json. A failed open also leaves the stream in a false state, so the one
    // check after the write covers both.
    for (size_t i = 0; i < payloads.size(); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "%05zu.json", i);
        std::ofstream out(folder / "payloads" / name, std::ios::binary);
        out.write(payloads[i]->data(), static_cast<std::streamsize>(payloads[i]->size()));
        Require(static_cast<bool>(out), "cannot write the scenario folder " + folder.string());
    }
    // Must be set before Activate, which passes a pointer to this string's characters.
    folder_ = folder.string();
    Activate();
    handler_ = BaseObjectInstance().GetGlobals().CreateHandler(1);
    Require(handler_ != nullptr, "the stand-in gave no handler");
    standInHandler_ = ::RequestHandler(2);
}

SubscriptionFeed::~SubscriptionFeed() {
    handler_.reset();
    if (standInHandler_ != nullptr) ::ReleaseHandler(standInHandler_);
    if (g_active == this) g_active = nullptr;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

// The early return spares repeated polls of one feed a reload. The folder goes over as a raw
// address, and folder_ is not changed after construction, so that address holds for the feed's
// lifetime.
void SubscriptionFeed::Activate() {
    if (g_active == this) return;
    BaseObjectInstance().Create(Output(), stratum::kStratumScenarioDirectory,
                                reinterpret_cast<uintptr_t>(folder_.c_str()));
    // As a platform would: no call log, and a released buffer freed at once. The test mode's
    // log and its kept released buffers grow the heap through a drain, which made the host's
    // own allocations in the same poll slower (1.5 ms of 8.2 per 2,000 payloads).
    stratum::SetLean(true);
    g_active = this;
}

CV::DH::ISubscription* SubscriptionFeed::Subscribe() {
    Activate();
    // The stand-in logs every call; the log is not what a platform costs, so it starts empty.
    stratum::ClearCalls();
    CV::DH::ISubscription* subscription =
        handler_->CreateSubscription(kTopic, kRuntimeInformationKind, 0);
    Require(subscription != nullptr, "the handler gave no subscription");
    return subscription;
}

void SubscriptionFeed::Unsubscribe(CV::DH::ISubscription* subscription) {
    handler_->DestroySubscription(subscription);
}

// Failed payloads count as served and are handed on too, so the callback may see a partly filled
// record. With 4 expected, 3 good payloads give false, and so do 4 of which one failed.
bool SubscriptionFeed::Drain(CV::DH::ISubscription& subscription, size_t expected,
                             const std::function<void(size_t, RuntimeInfoRecord&)>& each) {
    size_t served = 0;
    bool ok = true;
    subscription.FetchPayloads([&](CV::IConverter& reader, const uint8_t*) {
        RuntimeInfoRecord record;
        const bool read = ReadRuntimeInformation(reader, record);
        ok = ok && read;
        each(served++, record);
        return read;
    });
    return ok && served == expected;
}

// Drain's result is folded into the time: a negative value cannot be a duration, so it marks a
// failed or incomplete poll.
double SubscriptionFeed::TimedPoll() {
    CV::DH::ISubscription* subscription = Subscribe();
    const auto start = std::chrono::steady_clock::now();
    const bool ok = Drain(*subscription, count_, [](size_t, RuntimeInfoRecord& record) {
        volatile const void* keep = &record;  // the record is built, then dropped
        (void)keep;
    });
    const auto stop = std::chrono::steady_clock::now();
    Unsubscribe(subscription);
    return ok ? std::chrono::duration<double>(stop - start).count() : -1.0;
}

void* SubscriptionFeed::SubscribeStandIn() {
    Activate();
    stratum::ClearCalls();
    return ::CreateSubscription(standInHandler_, kTopic, 0);
}

// Both buffers are released before the size is tested, so one handed out along with size 0 is
// freed as well. That last, empty answer ends the loop and is not counted.
size_t SubscriptionFeed::DrainStandIn(void* subscription) {
    size_t served = 0;
    for (;;) {
        uint8_t* accompanying = nullptr;
        uint8_t* payload = nullptr;
        const size_t size = ::GetPayloadFromSubscription(subscription, &accompanying, &payload);
        if (accompanying != nullptr) ::FreeBuffer(accompanying);  // in the module's order
        if (payload != nullptr) ::FreeBuffer(payload);
        if (size == 0) return served;
        ++served;
    }
}

void SubscriptionFeed::UnsubscribeStandIn(void* subscription) {
    ::DestroySubscription(subscription);
}

SubscriptionFeed& SmallEnvelopeFeed() {
    // The pointers are needed only during construction, which copies the bytes to disk and keeps
    // just their number.
    static SubscriptionFeed feed([] {
        std::vector<const PaddedPayload*> payloads;
        for (const PaddedPayload& payload : SmallEnvelopes()) payloads.push_back(&payload);
        return payloads;
    }());
    return feed;
}

SubscriptionFeed& LargeEnvelopeFeed() {
    // The same pointer kLargeCopies times, which becomes 00000.json to 00003.json with equal
    // contents.
    static SubscriptionFeed feed(std::vector<const PaddedPayload*>(kLargeCopies, &LargeEnvelope()));
    return feed;
}

}  // namespace bench
