// Heap allocations per payload on the poll path: a reader handed the payloads directly against
// the same payloads through a subscription fed by the stand-in. The stand-in's own allocations
// (its buffers, its call log) are counted by draining it alone with the same calls and taken
// off, so what remains is what the module costs per poll. Counters: allocations_per_payload
// (the module's share), total_per_payload (with the stand-in's), stand_in_per_payload.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "common/Check.h"
#include "converters/ConverterFactory.h"
#include "memory/CountingHeap.h"
#include "w1_poll/Readers.h"
#include "w1_poll/SubscriptionFeed.h"

namespace bench {
namespace {

struct PollCounts {
    double module = 0;   // per payload
    double total = 0;    // per payload, the stand-in's included
    double standIn = 0;  // per payload
};

// A fresh reader, as a new subscription has, handed every payload with SetData.
double DirectPerPayload(const std::vector<const PaddedPayload*>& payloads) {
    const std::unique_ptr<CV::IConverter> reader =
        ConverterFactoryInstance().CreateConverter(3, true);
    const size_t before = Heap().allocations;
    for (const PaddedPayload* payload : payloads) {
        reader->GetInputStream()->GetBuffer()->SetData(
            DataSpan{payload->bytes(), payload->size()});
        RuntimeInfoRecord record;
        Require(ReadRuntimeInformation(*reader, record), "direct read failed");
        benchmark::DoNotOptimize(record);
    }
    return static_cast<double>(Heap().allocations - before) / static_cast<double>(payloads.size());
}

PollCounts SubscriptionPerPayload(SubscriptionFeed& feed) {
    const auto count = static_cast<double>(feed.size());
    PollCounts counts;
    void* standIn = feed.SubscribeStandIn();
    size_t before = Heap().allocations;
    Require(SubscriptionFeed::DrainStandIn(standIn) == feed.size(), "stand-in drain");
    counts.standIn = static_cast<double>(Heap().allocations - before) / count;
    SubscriptionFeed::UnsubscribeStandIn(standIn);

    CV::DH::ISubscription* subscription = feed.Subscribe();
    before = Heap().allocations;
    Require(SubscriptionFeed::Drain(*subscription, feed.size(),
                                    [](size_t, RuntimeInfoRecord& r) { benchmark::DoNotOptimize(r); }),
            "subscription drain");
    counts.total = static_cast<double>(Heap().allocations - before) / count;
    feed.Unsubscribe(subscription);
    counts.module = counts.total - counts.standIn;
    return counts;
}

std::vector<const PaddedPayload*> Small() {
    std::vector<const PaddedPayload*> payloads;
    for (const PaddedPayload& payload : SmallEnvelopes()) payloads.push_back(&payload);
    return payloads;
}

std::vector<const PaddedPayload*> Large() {
    return std::vector<const PaddedPayload*>(kLargeCopies, &LargeEnvelope());
}

void Direct(benchmark::State& state, std::vector<const PaddedPayload*> (*payloads)()) {
    const std::vector<const PaddedPayload*> list = payloads();
    double perPayload = 0;
    for (auto _ : state) perPayload = DirectPerPayload(list);
    state.counters["allocations_per_payload"] = perPayload;
}

void Subscription(benchmark::State& state, SubscriptionFeed& (*feed)()) {
    PollCounts counts;
    for (auto _ : state) counts = SubscriptionPerPayload(feed());
    state.counters["allocations_per_payload"] = counts.module;
    state.counters["total_per_payload"] = counts.total;
    state.counters["stand_in_per_payload"] = counts.standIn;
}

const bool kRegistered = [] {
    benchmark::RegisterBenchmark("Allocations/W1/Portway-direct", Direct, Small)->Iterations(1);
    benchmark::RegisterBenchmark("Allocations/W1/Portway-subscription", Subscription,
                                 SmallEnvelopeFeed)
        ->Iterations(1);
    benchmark::RegisterBenchmark("Allocations/W2/Portway-direct", Direct, Large)->Iterations(1);
    benchmark::RegisterBenchmark("Allocations/W2/Portway-subscription", Subscription,
                                 LargeEnvelopeFeed)
        ->Iterations(1);
    return true;
}();

}  // namespace
}  // namespace bench
