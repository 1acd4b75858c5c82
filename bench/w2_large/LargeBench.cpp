// W2: the one large envelope (thousands of archives) through the same readers as W1.
#include <benchmark/benchmark.h>

#include <string>

#include "common/Check.h"
#include "w1_poll/Readers.h"
#include "w1_poll/SubscriptionFeed.h"

namespace bench {
namespace {

// The nlohmann read serves as the reference. Its counts are checked first, because a reference
// with entries missing could otherwise agree with readers that miss the same ones. nlohmann is
// also in the contender table, so it is compared with a second read of its own.
void CheckLarge() {
    RuntimeInfoRecord expected;
    Require(ReadWithNlohmann(LargeEnvelope(), expected), "reference read of payloads.json");
    // The counts the generator states for this file.
    Require(expected.instances.size() == 1500 && expected.permissions.size() == 12000 &&
                expected.archives.size() == 250 && CountVariables(expected) == 14977,
            "payloads.json does not hold the documented counts");
    for (const EnvelopeContender& contender : kEnvelopeContenders) {
        RuntimeInfoRecord actual;
        const std::string where = std::string(contender.name) + ", payloads.json: ";
        Require(contender.read(LargeEnvelope(), actual), where + "read failed");
        const std::string difference = DiffContent(expected, actual);
        Require(difference.empty(), where + difference);
        // Portway's entry has this flag off, so its header fields would still hold their defaults
        // and the comparison would report a difference that means nothing.
        if (contender.fillsHeader) {
            const std::string headerDifference = DiffHeader(expected.header, actual.header);
            Require(headerDifference.empty(), where + headerDifference);
        }
    }
}
PW_BENCH_CHECK("W2 large envelope", CheckLarge);

// Compares each copy inside the callback, as the record is gone once Drain moves on. Only the
// content is compared, since this path delivers no header. The subscription is returned before the
// drained flag is checked, so a short or failed drain still gives it back.
void CheckLargeSubscription() {
    RuntimeInfoRecord expected;
    Require(ReadWithNlohmann(LargeEnvelope(), expected), "reference read of payloads.json");
    SubscriptionFeed& feed = LargeEnvelopeFeed();
    CV::DH::ISubscription* subscription = feed.Subscribe();
    const bool drained = SubscriptionFeed::Drain(
        *subscription, kLargeCopies, [&](size_t i, RuntimeInfoRecord& actual) {
            const std::string difference = DiffContent(expected, actual);
            Require(difference.empty(), "Portway-subscription, payloads.json copy " +
                                            std::to_string(i) + ": " + difference);
        });
    feed.Unsubscribe(subscription);
    Require(drained, "Portway-subscription: not every copy of payloads.json was read");
}
PW_BENCH_CHECK("W2 large envelope through a subscription", CheckLargeSubscription);

// The record is built inside the loop, so its allocations and their release are part of the
// measured time, and the readers get the empty vectors they append to. DoNotOptimize keeps the
// compiler from dropping the result as unused.
void Large(benchmark::State& state, EnvelopeReader read) {
    const PaddedPayload& payload = LargeEnvelope();
    for (auto _ : state) {
        RuntimeInfoRecord record;
        if (!read(payload, record)) {
            state.SkipWithError("read failed");
            return;
        }
        benchmark::DoNotOptimize(record);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * payload.size()));
}

// One poll of a fresh subscription holding kLargeCopies copies per iteration, timed per copy.
void LargeSubscription(benchmark::State& state) {
    // Fetched before the loop, so writing the scenario folder on first use stays out of the
    // iterations.
    SubscriptionFeed& feed = LargeEnvelopeFeed();
    for (auto _ : state) {
        const double seconds = feed.TimedPoll();
        if (seconds < 0) {
            state.SkipWithError("read failed");
            return;
        }
        // Spreads the poll over its copies: 0.008 s for 4 copies is reported as 0.002 s. The byte
        // count below therefore takes one envelope per iteration; counting all four would inflate
        // the throughput fourfold.
        state.SetIterationTime(seconds / kLargeCopies);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * LargeEnvelope().size()));
}

// The constant exists for its initializer, which registers the benchmarks during static
// initialization. The contender table is constexpr and so is ready by then, whatever the order of
// the source files. UseManualTime makes the library take the SetIterationTime values instead of
// its own clock, which would include subscribing and unsubscribing.
const bool kRegistered = [] {
    benchmark::RegisterBenchmark("W2/Portway-subscription", LargeSubscription)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    for (const EnvelopeContender& contender : kEnvelopeContenders) {
        benchmark::RegisterBenchmark((std::string("W2/") + contender.name).c_str(), Large,
                                     contender.read)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace
}  // namespace bench
