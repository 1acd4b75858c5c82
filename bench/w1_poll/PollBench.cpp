// W1, the poll path: every small envelope read into a fresh host record, per contender.
// Reference: nlohmann's extraction; every contender's record must equal it first.
#include <benchmark/benchmark.h>

#include <string>

#include "common/Check.h"
#include "common/TextCodec.h"
#include "w1_poll/Readers.h"

namespace bench {
namespace {

void CheckPoll() {
    const std::vector<PaddedPayload>& payloads = SmallEnvelopes();
    Require(payloads.size() == 2000, "small-envelopes.jsonl holds " +
                                         std::to_string(payloads.size()) + " payloads, not 2000");
    for (size_t i = 0; i < payloads.size(); ++i) {
        RuntimeInfoRecord expected;
        Require(ReadWithNlohmann(payloads[i], expected),
                "reference read of payload " + std::to_string(i));
        // The header's date/time must be what the module's own type makes of the text.
        const std::string text(payloads[i].data(), payloads[i].size());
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
            if (contender.fillsHeader) {
                const std::string headerDifference = DiffHeader(expected.header, actual.header);
                Require(headerDifference.empty(), where + headerDifference);
            }
        }
    }
}
PW_BENCH_CHECK("W1 poll path", CheckPoll);

void Poll(benchmark::State& state, EnvelopeReader read) {
    const std::vector<PaddedPayload>& payloads = SmallEnvelopes();
    size_t bytes = 0;
    for (const PaddedPayload& payload : payloads) bytes += payload.size();
    for (auto _ : state) {
        for (const PaddedPayload& payload : payloads) {
            RuntimeInfoRecord record;
            if (!read(payload, record)) {
                state.SkipWithError("read failed");
                return;
            }
            benchmark::DoNotOptimize(record);
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * payloads.size()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

const bool kRegistered = [] {
    for (const EnvelopeContender& contender : kEnvelopeContenders) {
        benchmark::RegisterBenchmark((std::string("W1/") + contender.name).c_str(), Poll,
                                     contender.read)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace
}  // namespace bench
