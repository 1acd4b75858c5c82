// Runs N payloads of one workload through one contender, for instruction counts under callgrind:
//   bench_callgrind_driver w1|w4-read|w4-write CONTENDER N
//   bench_callgrind_driver w5-utf8to16|w5-utf16to8 CONTENDER/TEXT N   (TEXT: ascii latin cjk emoji)
//   bench_callgrind_driver w6 CONTENDER/CORPUS N   (CORPUS: payloads twitter numbers)
// The workload's reference checks run first, the same ones the timed benchmarks run. One
// untimed pass warms every cache and lazy static next; only the N payloads after it are
// collected (run with --collect-atstart=no), so instructions / N is the cost of one payload.
// Instrumentation itself starts after the checks (run with --instr-atstart=no).
// "Portway-subscription" and "stand-in" drain whole subscriptions (N is rounded up to whole
// drains of the 2,000 payloads and the count printed is what was drained).
#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "common/Check.h"
#include "common/ProviderData.h"
#include "w1_poll/Readers.h"
#include "w1_poll/SubscriptionFeed.h"
#include "w4_binary/Codecs.h"
#include "w5_text/Codecs.h"
#include "w6_generic/Parsers.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: bench_callgrind_driver w1|w4-read|w4-write CONTENDER N\n"
                 "  w1: Portway RapidJSON nlohmann simdjson-dom simdjson-ondemand\n"
                 "      Portway-subscription stand-in\n"
                 "  w4-read, w4-write: Portway bare\n"
                 "  w5-utf8to16, w5-utf16to8: Portway Portway-scalar ICU-u16, then /TEXT\n"
                 "  w6: Portway RapidJSON simdjson-dom, then /CORPUS\n");
    return 2;
}

template <typename Step>
int Run(size_t count, Step step) {
    // The checks ran uninstrumented (run with --instr-atstart=no), which keeps them quick.
    CALLGRIND_START_INSTRUMENTATION;
    if (!step(0)) {
        std::fprintf(stderr, "bench_callgrind_driver: the warm-up payload failed\n");
        return 1;
    }
    CALLGRIND_TOGGLE_COLLECT;
    for (size_t i = 0; i < count; ++i) {
        if (!step(i)) {
            CALLGRIND_TOGGLE_COLLECT;
            std::fprintf(stderr, "bench_callgrind_driver: payload %zu failed\n", i);
            return 1;
        }
    }
    CALLGRIND_TOGGLE_COLLECT;
    std::printf("%zu payloads\n", count);
    return 0;
}

// N conversions of one whole W5 text (one "payload" each).
int ConvertTexts(bool toWide, const std::string& contender, size_t count) {
    const size_t slash = contender.find('/');
    if (slash == std::string::npos) return Usage();
    const std::string name = contender.substr(0, slash);
    const std::string file = "text-" + contender.substr(slash + 1) + ".txt";
    const std::string narrow = bench::ReadFileOrDie(bench::DataPath(file));
    const std::u16string utf16 = bench::Utf8ToUtf16WithIcu(narrow);
    const std::wstring wide(utf16.begin(), utf16.end());
    std::function<size_t()> convert;
    if (name == "Portway" && toWide) {
        convert = [&] { return bench::Utf8ToWideWithPortway(narrow).size(); };
    } else if (name == "Portway") {
        convert = [&] { return bench::WideToUtf8WithPortway(wide).size(); };
    } else if (name == "Portway-scalar" && toWide) {
        convert = [&] { return bench::Utf8ToWideWithPortwayScalar(narrow).size(); };
    } else if (name == "Portway-scalar") {
        convert = [&] { return bench::WideToUtf8WithPortwayScalar(wide).size(); };
    } else if (name == "ICU-u16" && toWide) {
        convert = [&] { return bench::Utf8ToUtf16WithIcu(narrow).size(); };
    } else if (name == "ICU-u16") {
        convert = [&] { return bench::Utf16ToUtf8WithIcu(utf16).size(); };
    } else {
        return Usage();
    }
    const size_t expected = toWide ? wide.size() : narrow.size();
    return Run(count, [&](size_t) { return convert() == expected; });
}

// N parses and walks of one whole W6 corpus (one "payload" each).
int ParseCorpus(const std::string& contender, size_t count) {
    const size_t slash = contender.find('/');
    if (slash == std::string::npos) return Usage();
    const std::string name = contender.substr(0, slash);
    const std::string corpus = contender.substr(slash + 1);
    const char* file = corpus == "payloads"  ? "payloads.json"
                       : corpus == "twitter" ? "twitter-like.json"
                       : corpus == "numbers" ? "numbers.json"
                                             : nullptr;
    if (file == nullptr) return Usage();
    const bench::PaddedPayload text(bench::ReadFileOrDie(bench::DataPath(file)));
    for (const bench::ParserContender& entry : bench::kParserContenders) {
        if (name != entry.name) continue;
        const uint64_t values = entry.parse(text).values;
        return Run(count, [&](size_t) {
            const bench::TreeSums sums = entry.parse(text);
            return sums.parsed && sums.values == values;
        });
    }
    return Usage();
}

// Whole drains of fresh subscriptions; only the drains are collected.
int DrainSubscriptions(bool standInOnly, size_t count) {
    CALLGRIND_START_INSTRUMENTATION;
    bench::SubscriptionFeed& feed = bench::SmallEnvelopeFeed();
    const size_t drains = (count + feed.size() - 1) / feed.size();
    const auto noRecord = [](size_t, bench::RuntimeInfoRecord&) {};
    size_t drained = 0;
    for (size_t pass = 0; pass <= drains; ++pass) {  // pass 0 warms up
        if (standInOnly) {
            void* subscription = feed.SubscribeStandIn();
            if (pass != 0) CALLGRIND_TOGGLE_COLLECT;
            const size_t served = bench::SubscriptionFeed::DrainStandIn(subscription);
            if (pass != 0) CALLGRIND_TOGGLE_COLLECT;
            bench::SubscriptionFeed::UnsubscribeStandIn(subscription);
            if (pass != 0) drained += served;
            continue;
        }
        CV::DH::ISubscription* subscription = feed.Subscribe();
        if (pass != 0) CALLGRIND_TOGGLE_COLLECT;
        const bool ok = bench::SubscriptionFeed::Drain(*subscription, feed.size(), noRecord);
        if (pass != 0) CALLGRIND_TOGGLE_COLLECT;
        feed.Unsubscribe(subscription);
        if (!ok) {
            std::fprintf(stderr, "bench_callgrind_driver: a drain failed\n");
            return 1;
        }
        if (pass != 0) drained += feed.size();
    }
    std::printf("%zu payloads\n", drained);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) return Usage();
    const std::string workload = argv[1];
    const std::string contender = argv[2];
    const size_t count = std::strtoul(argv[3], nullptr, 10);

    if (workload == "w1") {
        bench::RunChecks("W1");
        if (contender == "Portway-subscription" || contender == "stand-in") {
            return DrainSubscriptions(contender == "stand-in", count);
        }
        for (const bench::EnvelopeContender& entry : bench::kEnvelopeContenders) {
            if (contender != entry.name) continue;
            const auto& payloads = bench::SmallEnvelopes();
            for (const auto& payload : payloads) {  // the warm-up pass
                bench::RuntimeInfoRecord record;
                entry.read(payload, record);
            }
            return Run(count, [&](size_t i) {
                bench::RuntimeInfoRecord record;
                return entry.read(payloads[i % payloads.size()], record);
            });
        }
        return Usage();
    }
    if (workload == "w5-utf8to16" || workload == "w5-utf16to8") {
        bench::RunChecks("W5");
        return ConvertTexts(workload == "w5-utf8to16", contender, count);
    }
    if (workload == "w6") {
        bench::RunChecks("W6");
        return ParseCorpus(contender, count);
    }
    bench::RunChecks("W4");
    for (const bench::ProviderContender& entry : bench::kProviderContenders) {
        if (contender != entry.name || !entry.binaryVector) continue;
        const auto& bytes = bench::ProviderListBytes();
        const auto& providers = bench::ProviderList();
        if (workload == "w4-read") {
            return Run(count, [&](size_t) {
                std::vector<bench::ProviderRecord> decoded;
                return entry.decode(bytes.data(), bytes.size(), decoded);
            });
        }
        if (workload == "w4-write") {
            std::vector<uint8_t> out;
            return Run(count, [&](size_t) { return entry.encode(providers, out); });
        }
    }
    return Usage();
}
