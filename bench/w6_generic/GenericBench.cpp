// W6, generic JSON: each corpus of bench-data parsed into a document tree and every value of it
// touched (numbers read as doubles, string lengths summed). Reference: RapidJSON's sums; every
// contender must find the same root members, values, numbers and string bytes, and the same
// number sum (to 1e-12 of it: RapidJSON's default parse may round the last bit differently).
#include <benchmark/benchmark.h>

#include <cmath>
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

std::string Show(const TreeSums& sums) {
    return std::to_string(sums.rootMembers) + " root members, " + std::to_string(sums.values) +
           " values, " + std::to_string(sums.numbers) + " numbers summing to " +
           std::to_string(sums.numberSum) + ", " + std::to_string(sums.stringBytes) +
           " string bytes";
}

void CheckCorpora() {
    for (const Corpus& corpus : kCorpora) {
        const TreeSums expected = ParseWithRapidJson(TextOf(corpus));
        Require(expected.parsed && expected.rootMembers > 0,
                std::string("RapidJSON cannot parse ") + corpus.file);
        for (const ParserContender& contender : kParserContenders) {
            const TreeSums sums = contender.parse(TextOf(corpus));
            const bool same =
                sums.parsed && sums.rootMembers == expected.rootMembers &&
                sums.values == expected.values && sums.numbers == expected.numbers &&
                sums.stringBytes == expected.stringBytes &&
                std::fabs(sums.numberSum - expected.numberSum) <=
                    1e-12 * std::fmax(1.0, std::fabs(expected.numberSum));
            Require(same, std::string(contender.name) + ", " + corpus.file + ": " + Show(sums) +
                              "; RapidJSON: " + Show(expected));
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
