// W3, writing: the records of W1 (all small envelopes) and of W2 (the large one) written as
// envelope text by each contender. Reference: the plain reference writer of common/.
#include <benchmark/benchmark.h>

#include <string>

#include "common/BenchData.h"
#include "common/Check.h"
#include "common/ReferenceWriter.h"
#include "w1_poll/Readers.h"
#include "w3_write/Writers.h"

namespace bench {
namespace {

// Times the envelope writers on records that are parsed once, on first use, into function-local
// statics, so parsing is not repeated per iteration. CheckWriters and the two timed functions read
// the same records and call the same function pointers from kWriterContenders, so the writers
// compared with the reference are the ones timed. Both timed functions take the writer as an extra
// argument, which lets one function serve each contender under its own benchmark name.
const std::vector<RuntimeInfoRecord>& SmallRecords() {
    static const std::vector<RuntimeInfoRecord> records = [] {
        std::vector<RuntimeInfoRecord> read;
        for (const PaddedPayload& payload : SmallEnvelopes()) {
            Require(ReadWithNlohmann(payload, read.emplace_back()), "reading a small envelope");
        }
        return read;
    }();
    return records;
}

const RuntimeInfoRecord& LargeRecord() {
    static const RuntimeInfoRecord record = [] {
        RuntimeInfoRecord read;
        Require(ReadWithNlohmann(LargeEnvelope(), read), "reading payloads.json");
        return read;
    }();
    return record;
}

void CheckWriters() {
    std::vector<const RuntimeInfoRecord*> records;
    for (const RuntimeInfoRecord& record : SmallRecords()) records.push_back(&record);
    records.push_back(&LargeRecord());
    // One buffer serves all records and contenders, so a writer that left old bytes in it would
    // show up as a mismatch.
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < records.size(); ++i) {
        const std::string expected = ReferenceEnvelopeText(*records[i]);
        for (const WriterContender& contender : kWriterContenders) {
            contender.write(*records[i], bytes);
            const std::string out(bytes.begin(), bytes.end());
            if (out != expected) {
                // If one text is a prefix of the other, the scan stops at the shorter length:
                // "abc" against "abcd" gives at = 3, and substr(3, 40) of the first is then empty
                // rather than an exception.
                size_t at = 0;
                while (at < out.size() && at < expected.size() && out[at] == expected[at]) ++at;
                Fail(std::string(contender.name) + ", record " + std::to_string(i) +
                     ": text differs at byte " + std::to_string(at) + ": ..." + out.substr(at, 40) +
                     " instead of ..." + expected.substr(at, 40));
            }
        }
    }
}
PW_BENCH_CHECK("W3 writing", CheckWriters);

void WriteSmall(benchmark::State& state, EnvelopeWriter write) {
    const std::vector<RuntimeInfoRecord>& records = SmallRecords();
    // Declared outside the loop so that later writes can reuse its capacity.
    std::vector<uint8_t> out;
    size_t bytes = 0;
    for (auto _ : state) {
        for (const RuntimeInfoRecord& record : records) {
            write(record, out);
            bytes += out.size();
            benchmark::DoNotOptimize(out.data());
        }
    }
    // One iteration writes the whole set, so an item is one record, not one pass.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * records.size()));
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

void WriteLarge(benchmark::State& state, EnvelopeWriter write) {
    std::vector<uint8_t> out;
    size_t bytes = 0;
    for (auto _ : state) {
        // Once the record is parsed, this call costs only the check of an initialised static.
        write(LargeRecord(), out);
        bytes += out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

// The initializer runs for its side effect during static initialization; the bool merely gives it
// something to initialise.
const bool kRegistered = [] {
    for (const WriterContender& contender : kWriterContenders) {
        benchmark::RegisterBenchmark((std::string("W3/poll/") + contender.name).c_str(), WriteSmall,
                                     contender.write)
            ->Unit(benchmark::kMillisecond);
    }
    for (const WriterContender& contender : kWriterContenders) {
        benchmark::RegisterBenchmark((std::string("W3/large/") + contender.name).c_str(),
                                     WriteLarge, contender.write)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace
}  // namespace bench
