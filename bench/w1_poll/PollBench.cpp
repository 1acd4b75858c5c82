// W1, the poll path: every small envelope read into a fresh host record, per contender.
// Reference: nlohmann's extraction; every contender's record must equal it first.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include <stratum/StratumControl.h>

#include "common/Check.h"
#include "common/TextCodec.h"
#include "w1_poll/Readers.h"
#include "w1_poll/SubscriptionFeed.h"

namespace bench {
namespace {

// Holds every contender to the same yardstick before its speed counts for anything: the nlohmann
// record is read first, its date is confirmed separately, then each contender's record is compared
// with it.
void CheckPoll() {
    const std::vector<PaddedPayload>& payloads = SmallEnvelopes();
    // The corpus size is fixed, so a cut or swapped file is caught here instead of quietly
    // changing the workload.
    Require(payloads.size() == 2000, "small-envelopes.jsonl holds " +
                                         std::to_string(payloads.size()) + " payloads, not 2000");
    for (size_t i = 0; i < payloads.size(); ++i) {
        // Records are made anew for each payload because the readers append to their lists.
        RuntimeInfoRecord expected;
        Require(ReadWithNlohmann(payloads[i], expected),
                "reference read of payload " + std::to_string(i));
        // The header's date/time must be what the module's own type makes of the text.
        const std::string text(payloads[i].data(), payloads[i].size());
        // 21 is the length of the searched text, from the key's opening quote to the value's, so
        // at lands on the first character of the date. The search needs the key and value written
        // without spaces, and the date to be 28 characters long.
        const size_t at = text.find("\"CreationTimestamp\":\"") + 21;
        BM::CDateTime parsed;
        parsed.Parse(Utf8ToWide(text.substr(at, 28)));
        Require(parsed == expected.header.creationTimestamp,
                "date/time text of payload " + std::to_string(i));
        for (const EnvelopeContender& contender : kEnvelopeContenders) {
            RuntimeInfoRecord actual;
            const std::string where =
                std::string(contender.name) + ", payload " + std::to_string(i) + ": ";
            Require(contender.read(payloads[i], actual), where + "read failed");
            const std::string difference = DiffContent(expected, actual);
            Require(difference.empty(), where + difference);
            // Contenders that don't fill the header would differ from the reference here without
            // being wrong about the content.
            if (contender.fillsHeader) {
                const std::string headerDifference = DiffHeader(expected.header, actual.header);
                Require(headerDifference.empty(), where + headerDifference);
            }
        }
    }
}
PW_BENCH_CHECK("W1 poll path", CheckPoll);

// The same payloads through a subscription must give the same records, in their order.
void CheckSubscription() {
    const std::vector<PaddedPayload>& payloads = SmallEnvelopes();
    SubscriptionFeed& feed = SmallEnvelopeFeed();
    CV::DH::ISubscription* subscription = feed.Subscribe();
    const bool drained = SubscriptionFeed::Drain(
        *subscription, payloads.size(), [&](size_t i, RuntimeInfoRecord& actual) {
            RuntimeInfoRecord expected;
            // The index test comes first, so a surplus record fails the check instead of reading
            // past the payloads.
            Require(i < payloads.size() && ReadWithNlohmann(payloads[i], expected),
                    "reference read of payload " + std::to_string(i));
            const std::string difference = DiffContent(expected, actual);
            Require(difference.empty(), "Portway-subscription, payload " + std::to_string(i) +
                                            ": " + difference);
        });
    // The drain's result is checked only after this call, so a failed drain still ends the
    // subscription. The buffer check also comes later, so that releases made while unsubscribing
    // are included.
    feed.Unsubscribe(subscription);
    Require(drained, "Portway-subscription: not every payload was read");
    Require(stratum::AllBuffersReleasedOnce(),
            "Portway-subscription: a platform buffer was not released exactly once");
    void* standIn = feed.SubscribeStandIn();
    Require(SubscriptionFeed::DrainStandIn(standIn) == payloads.size(),
            "the stand-in did not serve every payload");
    SubscriptionFeed::UnsubscribeStandIn(standIn);
}
PW_BENCH_CHECK("W1 poll path through a subscription", CheckSubscription);

// Building and destroying the record falls inside the timed loop, so the cost of its strings and
// lists is part of each contender's time. The byte total is summed beforehand to stay out of it.
void Poll(benchmark::State& state, EnvelopeReader read) {
    const std::vector<PaddedPayload>& payloads = SmallEnvelopes();
    size_t bytes = 0;
    for (const PaddedPayload& payload : payloads) bytes += payload.size();
    for (auto _ : state) {
        for (const PaddedPayload& payload : payloads) {
            RuntimeInfoRecord record;
            if (!read(payload, record)) {
                // SkipWithError only marks the run as failed; the return is what leaves the loop.
                state.SkipWithError("read failed");
                return;
            }
            // Keeps the compiler from dropping a record that nothing reads.
            benchmark::DoNotOptimize(record);
        }
    }
    // An item is one payload: 10 iterations over 2000 payloads report 20000 items.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * payloads.size()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

// One poll of a fresh subscription per iteration; only FetchPayloads is timed.
void PollSubscription(benchmark::State& state) {
    SubscriptionFeed& feed = SmallEnvelopeFeed();
    for (auto _ : state) {
        const double seconds = feed.TimedPoll();
        // A negative time is how TimedPoll reports a failed read, so it must not reach
        // SetIterationTime.
        if (seconds < 0) {
            state.SkipWithError("read failed");
            return;
        }
        // Counts only because the benchmark is registered with UseManualTime.
        state.SetIterationTime(seconds);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * feed.size()));
}

// What the stand-in itself costs for the same polls (buffers handed out, copied, released).
void PollStandIn(benchmark::State& state) {
    SubscriptionFeed& feed = SmallEnvelopeFeed();
    for (auto _ : state) {
        // Subscribing and unsubscribing stay outside the two clock readings, so only the drain is
        // timed.
        void* subscription = feed.SubscribeStandIn();
        const auto start = std::chrono::steady_clock::now();
        const size_t served = SubscriptionFeed::DrainStandIn(subscription);
        const auto stop = std::chrono::steady_clock::now();
        SubscriptionFeed::UnsubscribeStandIn(subscription);
        benchmark::DoNotOptimize(served);
        state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * feed.size()));
}

// Runs during static initialisation, so the benchmarks are registered before main starts them. The
// returned true merely gives the constant a value.
const bool kRegistered = [] {
    benchmark::RegisterBenchmark("W1/Portway-subscription", PollSubscription)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("W1-platform/stand-in", PollStandIn)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    // All contenders share Poll, each passing its own read function as the extra argument.
    for (const EnvelopeContender& contender : kEnvelopeContenders) {
        benchmark::RegisterBenchmark((std::string("W1/") + contender.name).c_str(), Poll,
                                     contender.read)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace
}  // namespace bench
