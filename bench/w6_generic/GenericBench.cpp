// W6, generic JSON: each corpus of bench-data parsed into a document tree. Reference: every
// contender parses it and finds the same number of root members.
#include <benchmark/benchmark.h>

#include <string>

#include "common/Check.h"
#include "w6_generic/Parsers.h"

namespace bench {
namespace {

struct Corpus {
    const char* name;
    const char* file;
};
constexpr Corpus kCorpora[] = {
    {"payloads", "payloads.json"},
    {"twitter", "twitter-like.json"},
    {"numbers", "numbers.json"},
};

const PaddedPayload& TextOf(const Corpus& corpus) {
    static std::vector<PaddedPayload> texts = [] {
        std::vector<PaddedPayload> loaded;
        for (const Corpus& c : kCorpora) loaded.emplace_back(ReadFileOrDie(DataPath(c.file)));
        return loaded;
    }();
    return texts[static_cast<size_t>(&corpus - kCorpora)];
}

void CheckCorpora() {
    for (const Corpus& corpus : kCorpora) {
        const long expected = ParseWithRapidJson(TextOf(corpus));
        Require(expected > 0, std::string("RapidJSON cannot parse ") + corpus.file);
        for (const ParserContender& contender : kParserContenders) {
            const long members = contender.parse(TextOf(corpus));
            Require(members == expected, std::string(contender.name) + ", " + corpus.file + ": " +
                                             std::to_string(members) + " root members");
        }
    }
}
PW_BENCH_CHECK("W6 generic JSON", CheckCorpora);

void Parse(benchmark::State& state, const Corpus* corpus, DocumentParser parse) {
    const PaddedPayload& text = TextOf(*corpus);
    for (auto _ : state) {
        benchmark::DoNotOptimize(parse(text));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

const bool kRegistered = [] {
    for (const Corpus& corpus : kCorpora) {
        for (const ParserContender& contender : kParserContenders) {
            benchmark::RegisterBenchmark(
                (std::string("W6/") + corpus.name + "/" + contender.name).c_str(), Parse, &corpus,
                contender.parse)
                ->Unit(benchmark::kMillisecond);
        }
    }
    return true;
}();

}  // namespace
}  // namespace bench
