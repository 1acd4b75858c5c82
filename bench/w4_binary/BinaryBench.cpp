// W4, binary vector: the list of 10,000 providers read into host records and written back, by
// the module's converters, the bare loop and msgpack. Reference: the generated records and their
// plain encoding in common/.
#include <benchmark/benchmark.h>

#include <string>

#include "common/Check.h"
#include "common/ProviderData.h"
#include "w4_binary/Codecs.h"

namespace bench {
namespace {

// msgpack reads its own bytes: the same records, packed once.
const std::vector<uint8_t>& InputOf(const ProviderContender& contender) {
    static const std::vector<uint8_t> packed = [] {
        std::vector<uint8_t> bytes;
        EncodeMsgpack(ProviderList(), bytes);
        return bytes;
    }();
    return contender.binaryVector ? ProviderListBytes() : packed;
}

void CheckProviders() {
    const std::vector<ProviderRecord>& expected = ProviderList();
    for (const ProviderContender& contender : kProviderContenders) {
        const std::string name = contender.name;
        std::vector<uint8_t> bytes;
        Require(contender.encode(expected, bytes), name + ": encoding failed");
        if (contender.binaryVector) {
            Require(bytes == ProviderListBytes(), name + ": encoded bytes differ");
        }
        std::vector<ProviderRecord> decoded;
        const std::vector<uint8_t>& input = InputOf(contender);
        Require(contender.decode(input.data(), input.size(), decoded), name + ": decoding failed");
        const std::string difference = DiffProviders(expected, decoded);
        Require(difference.empty(), name + ": " + difference);
        // A cut list must fail, not crash or read past the end.
        Require(!contender.decode(input.data(), input.size() / 2, decoded),
                name + ": a list cut in half decoded");
    }
}
PW_BENCH_CHECK("W4 binary vector", CheckProviders);

// Elements above 0xFFFF (a 32-bit wchar_t host holding UTF-32) go out as surrogate pairs, and
// one above 0x10FFFF as U+FFFD: every binary-vector writer must give the module's bytes.
void CheckWideElements() {
    if constexpr (sizeof(wchar_t) < 4) return;  // such elements cannot occur
    std::vector<ProviderRecord> providers(2, ProviderList().front());
    providers[0].providerName = L"Zone ";
    providers[0].providerName += static_cast<wchar_t>(0x1F680);
    providers[1].version = L"x";
    providers[1].version += static_cast<wchar_t>(0x110000);
    std::vector<uint8_t> expected;
    Require(EncodeWithPortway(providers, expected), "Portway: encoding failed");
    for (const ProviderContender& contender : kProviderContenders) {
        if (!contender.binaryVector) continue;
        std::vector<uint8_t> bytes;
        Require(contender.encode(providers, bytes) && bytes == expected,
                std::string(contender.name) + ": elements above 0xFFFF encoded differently");
    }
}
PW_BENCH_CHECK("W4 binary vector, elements above 0xFFFF", CheckWideElements);

void Read(benchmark::State& state, const ProviderContender* contender) {
    const std::vector<uint8_t>& input = InputOf(*contender);
    for (auto _ : state) {
        std::vector<ProviderRecord> providers;
        if (!contender->decode(input.data(), input.size(), providers)) {
            state.SkipWithError("decoding failed");
            return;
        }
        benchmark::DoNotOptimize(providers.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * ProviderList().size()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size()));
}

void Write(benchmark::State& state, const ProviderContender* contender) {
    std::vector<uint8_t> out;
    for (auto _ : state) {
        contender->encode(ProviderList(), out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * ProviderList().size()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * out.size()));
}

const bool kRegistered = [] {
    for (const ProviderContender& contender : kProviderContenders) {
        benchmark::RegisterBenchmark((std::string("W4/read/") + contender.name).c_str(), Read,
                                     &contender)
            ->Unit(benchmark::kMicrosecond);
    }
    for (const ProviderContender& contender : kProviderContenders) {
        benchmark::RegisterBenchmark((std::string("W4/write/") + contender.name).c_str(), Write,
                                     &contender)
            ->Unit(benchmark::kMicrosecond);
    }
    return true;
}();

}  // namespace
}  // namespace bench
