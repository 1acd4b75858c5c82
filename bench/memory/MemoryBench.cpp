// Memory: the heap a parsed document holds, relative to the size of its text, per contender.
// Counters: held_ratio (live after parsing / text size), peak_ratio (peak while parsing / text
// size) and allocations per document. The time is reported but is not the point here.
#include <benchmark/benchmark.h>

#include <string>

#include "common/Check.h"
#include "memory/CountingHeap.h"
#include "memory/Measures.h"

namespace bench {
namespace {

struct Corpus {
    const char* name;
    const char* file;
};
constexpr Corpus kCorpora[] = {
    {"payloads", "payloads.json"},
    {"twitter", "twitter-like.json"},
};

const PaddedPayload& TextOf(const Corpus& corpus) {
    static std::vector<PaddedPayload> texts = [] {
        std::vector<PaddedPayload> loaded;
        for (const Corpus& c : kCorpora) loaded.emplace_back(ReadFileOrDie(DataPath(c.file)));
        return loaded;
    }();
    return texts[static_cast<size_t>(&corpus - kCorpora)];
}

struct Usage {
    size_t held = 0;
    size_t peak = 0;
    size_t allocations = 0;
};

Usage Measure(const MemoryContender& contender, const PaddedPayload& text) {
    Usage usage;
    const HeapSnapshot before = Heap();
    ResetPeak();
    const bool parsed = contender.parse(text, [&] {
        const HeapSnapshot now = Heap();
        usage.held = now.live - before.live;
        usage.allocations = now.allocations - before.allocations;
    });
    usage.peak = Heap().peak - before.live;
    Require(parsed, std::string(contender.name) + " cannot parse the text");
    return usage;
}

void CheckCounting() {
    // The count must see the module's tree and each peer's document, or the ratios are empty.
    for (const MemoryContender& contender : kMemoryContenders) {
        const Usage usage = Measure(contender, TextOf(kCorpora[0]));
        Require(usage.held > TextOf(kCorpora[0]).size() / 4,
                std::string(contender.name) + ": the heap count sees only " +
                    std::to_string(usage.held) + " bytes");
    }
}
PW_BENCH_CHECK("Memory counting", CheckCounting);

void Hold(benchmark::State& state, const Corpus* corpus, const MemoryContender* contender) {
    const PaddedPayload& text = TextOf(*corpus);
    Usage usage;
    for (auto _ : state) usage = Measure(*contender, text);
    const double size = static_cast<double>(text.size());
    state.counters["held_ratio"] = static_cast<double>(usage.held) / size;
    state.counters["peak_ratio"] = static_cast<double>(usage.peak) / size;
    state.counters["allocations"] = static_cast<double>(usage.allocations);
    state.counters["text_bytes"] = size;
}

const bool kRegistered = [] {
    for (const Corpus& corpus : kCorpora) {
        for (const MemoryContender& contender : kMemoryContenders) {
            benchmark::RegisterBenchmark(
                (std::string("Memory/") + corpus.name + "/" + contender.name).c_str(), Hold,
                &corpus, &contender)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(3);
        }
    }
    return true;
}();

}  // namespace
}  // namespace bench
