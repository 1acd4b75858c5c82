// W5, text: 1 MB of ASCII, accented Latin, CJK and emoji-heavy text through UTF-8 -> UTF-16 and
// back. Reference: the module's UTF-16 must equal ICU's, and every way back must give the file.
#include <benchmark/benchmark.h>

#include <string>

#include "common/BenchData.h"
#include "common/Check.h"
#include "w5_text/Codecs.h"

namespace bench {
namespace {

struct TextClass {
    const char* name;
    const char* file;
    size_t units;  // UTF-16 code units, as the generator states them
};
constexpr TextClass kClasses[] = {
    {"ascii", "text-ascii.txt", 1000000},
    {"latin", "text-latin.txt", 927014},
    {"cjk", "text-cjk.txt", 376537},
    {"emoji", "text-emoji.txt", 674337},
};

struct Texts {
    std::string narrow;
    std::wstring wide;
    std::u16string utf16;
};

// The index comes from pointer subtraction, so the argument must be an element of kClasses itself;
// a copy would give a meaningless index. A slot is filled on first use, with an empty narrow text
// meaning not loaded yet, and the returned reference stays valid for the whole run.
const Texts& TextsOf(const TextClass& text) {
    static Texts loaded[std::size(kClasses)];
    Texts& texts = loaded[&text - kClasses];
    if (texts.narrow.empty()) {
        texts.narrow = ReadFileOrDie(DataPath(text.file));
        texts.utf16 = Utf8ToUtf16WithIcu(texts.narrow);
        // Units are widened one by one, so a surrogate pair stays two wide elements and the wide
        // length equals the UTF-16 length.
        texts.wide.assign(texts.utf16.begin(), texts.utf16.end());
    }
    return texts;
}

void CheckTexts() {
    for (const TextClass& text : kClasses) {
        const Texts& texts = TextsOf(text);
        // Comparing with the generator's count first catches a wrong or truncated data file before
        // any codec is blamed for it.
        Require(texts.wide.size() == text.units,
                std::string(text.file) + ": " + std::to_string(texts.wide.size()) + " units");
        for (const TextContender& contender : kTextContenders) {
            const std::string where = std::string(contender.name) + ", " + text.name + ": ";
            Require(contender.toWide(texts.narrow) == texts.wide, where + "UTF-16 differs");
            Require(contender.toNarrow(texts.wide) == texts.narrow, where + "UTF-8 differs");
        }
        // This variant works on std::u16string, not std::wstring, so it is checked apart from the
        // contender table.
        Require(Utf16ToUtf8WithIcu(texts.utf16) == texts.narrow, "ICU-u16 UTF-8 differs");
    }
    // Ill-formed input: a lone surrogate and a cut sequence both become U+FFFD.
    Require(WideToUtf8WithPortway(std::wstring(1, wchar_t(0xD800))) == "\xEF\xBF\xBD",
            "Portway: lone surrogate");
    // E2 82 is the start of a three-byte sequence. One U+FFFD for the whole fragment and one for
    // each of its bytes are both accepted.
    Require(Utf8ToWideWithPortway("a\xE2\x82") == std::wstring(L"a\xFFFD") ||
                Utf8ToWideWithPortway("a\xE2\x82") == std::wstring(L"a\xFFFD\xFFFD"),
            "Portway: cut sequence");
}
PW_BENCH_CHECK("W5 text", CheckTexts);

// Texts are fetched before the loop, so file reading and the ICU reference conversion stay out of
// the timing. Each iteration builds and destroys a fresh result, so its allocation is part of what
// is measured.
template <typename Convert>
void Run(benchmark::State& state, const TextClass* text, Convert convert) {
    const Texts& texts = TextsOf(*text);
    for (auto _ : state) {
        auto out = convert(texts);
        benchmark::DoNotOptimize(out.data());
    }
    // Both directions count the UTF-8 size, even when the input is UTF-16, so their throughput
    // figures share one scale.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * texts.narrow.size()));
}

// Initializing this constant registers the benchmarks before main runs. The lambdas outlive the
// loops: they copy the function pointers, and may hold text by reference only because it names an
// element of the static kClasses, which TextsOf needs as well.
const bool kRegistered = [] {
    for (const TextClass& text : kClasses) {
        const std::string toWide = std::string("W5/utf8to16/") + text.name + "/";
        const std::string toNarrow = std::string("W5/utf16to8/") + text.name + "/";
        for (const TextContender& contender : kTextContenders) {
            ToWide convertToWide = contender.toWide;
            ToNarrow convertToNarrow = contender.toNarrow;
            benchmark::RegisterBenchmark((toWide + contender.name).c_str(),
                                         [convertToWide, &text](benchmark::State& s) {
                                             Run(s, &text, [convertToWide](const Texts& t) {
                                                 return convertToWide(t.narrow);
                                             });
                                         })
                ->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark((toNarrow + contender.name).c_str(),
                                         [convertToNarrow, &text](benchmark::State& s) {
                                             Run(s, &text, [convertToNarrow](const Texts& t) {
                                                 return convertToNarrow(t.wide);
                                             });
                                         })
                ->Unit(benchmark::kMicrosecond);
        }
        // Run on UTF-16 strings directly, ICU is timed here without the copy between its 16-bit
        // units and wide strings that the other ICU functions make.
        benchmark::RegisterBenchmark((toWide + "ICU-u16").c_str(), [&text](benchmark::State& s) {
            Run(s, &text, [](const Texts& t) { return Utf8ToUtf16WithIcu(t.narrow); });
        })->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((toNarrow + "ICU-u16").c_str(), [&text](benchmark::State& s) {
            Run(s, &text, [](const Texts& t) { return Utf16ToUtf8WithIcu(t.utf16); });
        })->Unit(benchmark::kMicrosecond);
    }
    return true;
}();

}  // namespace
}  // namespace bench
