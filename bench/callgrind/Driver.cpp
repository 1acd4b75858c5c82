// Runs N payloads of W1 or W4 through one contender, for instruction counts under callgrind:
//   bench_callgrind_driver w1|w4-read|w4-write CONTENDER N
// One untimed pass warms every cache and lazy static first; only the N payloads after it are
// collected (run with --collect-atstart=no), so instructions / N is the cost of one payload.
#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/ProviderData.h"
#include "w1_poll/Readers.h"
#include "w4_binary/Codecs.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: bench_callgrind_driver w1|w4-read|w4-write CONTENDER N\n"
                 "  w1: Portway RapidJSON nlohmann simdjson-dom simdjson-ondemand\n"
                 "  w4-read, w4-write: Portway bare\n");
    return 2;
}

template <typename Step>
int Run(size_t count, Step step) {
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

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) return Usage();
    const std::string workload = argv[1];
    const std::string contender = argv[2];
    const size_t count = std::strtoul(argv[3], nullptr, 10);

    if (workload == "w1") {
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
