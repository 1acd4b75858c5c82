// Names: one document of 160,000 distinct eight-byte member names in objects of ten members,
// scanned into a tree, once with names chosen so that the unkeyed hash the name store once had
// gives every one of them the same value, and once with ordinary names. Under that hash the
// first document took seconds (every name probed the run of all before it); the two rows show
// how far apart the chosen names and the ordinary ones now are.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/BenchData.h"
#include "common/Check.h"
#include "json/JsonScanner.h"
#include "json/JsonValue.h"

namespace bench {
namespace {

constexpr size_t kNames = 160000;
constexpr size_t kWidth = 10;
constexpr uint64_t kStart = 0x9E3779B97F4A7C15ull;
constexpr uint64_t kMultiplier = 0x94D049BB133111EBull;

// The store's former hash of an eight-byte name.
uint32_t FormerHash(const char* name) {
    uint64_t word;
    std::memcpy(&word, name, sizeof word);
    uint64_t hash = ((kStart ^ 8) ^ word) * kMultiplier;
    hash ^= hash >> 29;
    return static_cast<uint32_t>(hash ^ (hash >> 32));
}

// The multiplicative inverse of an odd number modulo 2^64, by Newton's steps.
uint64_t Inverse(uint64_t odd) {
    uint64_t inverse = odd;
    for (int i = 0; i < 5; ++i) inverse *= 2 - odd * inverse;
    return inverse;
}

bool Printable(uint64_t word) {
    for (int i = 0; i < 8; ++i) {
        const auto byte = static_cast<unsigned char>(word >> (8 * i));
        if (byte < 0x20 || byte > 0x7E || byte == '"' || byte == '\\') return false;
    }
    return true;
}

// Names whose former hash is target: each step runs that hash backwards from a final value
// with the target in its low half (the folded halves are free to choose), and keeps the names
// that come out printable. Distinct final values give distinct names.
std::vector<std::string> CollidingNames(size_t count, uint32_t target) {
    const uint64_t inverse = Inverse(kMultiplier);
    std::vector<std::string> names;
    names.reserve(count);
    for (uint64_t high = 0; names.size() < count; ++high) {
        const uint64_t folded = (high << 32) | (target ^ high);
        const uint64_t mixed = folded ^ (folded >> 29) ^ (folded >> 58);
        const uint64_t word = (mixed * inverse) ^ (kStart ^ 8);
        if (!Printable(word)) continue;
        char name[8];
        std::memcpy(name, &word, sizeof name);
        names.emplace_back(name, sizeof name);
    }
    return names;
}

std::vector<std::string> OrdinaryNames(size_t count) {
    std::vector<std::string> names;
    names.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        std::string name = std::to_string(i);
        names.push_back(std::string(8 - name.size() - 1, 'm') + "_" + name);
    }
    return names;
}

// {"items":[{"<name>":0,... ten members},...]}
PaddedPayload Document(const std::vector<std::string>& names) {
    std::string text = R"({"items":[)";
    for (size_t i = 0; i < names.size(); ++i) {
        text += i % kWidth == 0 ? (i == 0 ? "{" : "},{") : ",";
        text += '"';
        text += names[i];
        text += "\":";
        text += std::to_string(i % 100);
    }
    text += "}]}";
    return PaddedPayload(text);
}

constexpr uint32_t kTarget = 0x5EED1234u;

struct Documents {
    std::vector<std::string> chosen = CollidingNames(kNames, kTarget);
    PaddedPayload colliding = Document(chosen);
    PaddedPayload ordinary = Document(OrdinaryNames(kNames));
};

const Documents& TheDocuments() {
    static const Documents documents;
    return documents;
}

size_t ScannedMembers(const PaddedPayload& text) {
    CJsonScanner scanner;
    const std::unique_ptr<CJsonObject> root = scanner.Scan(text.data(), text.size());
    if (!root) return 0;
    auto* items = static_cast<CJsonArray*>(root->FindItem("items"));
    if (items == nullptr || items->GetKind() != CJsonValue::kArray) return 0;
    size_t members = 0;
    items->ResetReadIndex();
    while (CJsonValue* item = items->FindItem(nullptr))
        members += static_cast<CJsonObject*>(item)->GetMemberCount();
    return members;
}

void CheckDocuments() {
    const Documents& documents = TheDocuments();
    for (const std::string& name : documents.chosen)
        Require(FormerHash(name.data()) == kTarget, "a chosen name does not collide");
    for (const PaddedPayload* text : {&documents.colliding, &documents.ordinary})
        Require(ScannedMembers(*text) == kNames, "a names document does not scan whole");
}
PW_BENCH_CHECK("Names", CheckDocuments);

void Scan(benchmark::State& state, const PaddedPayload* text) {
    for (auto _ : state) {
        CJsonScanner scanner;
        benchmark::DoNotOptimize(scanner.Scan(text->data(), text->size()));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text->size()));
}

const bool kRegistered = [] {
    benchmark::RegisterBenchmark("Names/colliding", [](benchmark::State& state) {
        Scan(state, &TheDocuments().colliding);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Names/ordinary", [](benchmark::State& state) {
        Scan(state, &TheDocuments().ordinary);
    })->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace
}  // namespace bench
