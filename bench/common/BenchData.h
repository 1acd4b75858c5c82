// Finds and loads the benchmark inputs of the shared bench-data folder. Every loaded payload is
// followed by zero padding so that the peers that scan ahead (simdjson) can read it in place.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace bench {

// The folder: $PORTWAY_BENCH_DATA when set, else the one fixed when the suite was configured.
std::string DataDirectory();
std::string DataPath(const std::string& file);

// Aborts the program with the path when the file cannot be read: no benchmark runs on a guess.
std::string ReadFileOrDie(const std::string& path);

// Bytes with at least kPadding zero bytes allocated behind them. data() stays valid for as long
// as the payload lives and does not move when the payload is moved.
class PaddedPayload {
public:
    static constexpr size_t kPadding = 64;  // simdjson's SIMDJSON_PADDING

    explicit PaddedPayload(const std::string& bytes);
    const char* data() const { return storage_.data(); }
    size_t size() const { return size_; }
    const unsigned char* bytes() const { return reinterpret_cast<const unsigned char*>(data()); }

private:
    std::vector<char> storage_;
    size_t size_ = 0;
};

// One payload per non-empty line (small-envelopes.jsonl).
std::vector<PaddedPayload> LoadLines(const std::string& path);

}  // namespace bench

namespace bench {

// The inputs, loaded once on first use.
const std::vector<PaddedPayload>& SmallEnvelopes();  // small-envelopes.jsonl, 2,000 payloads
const PaddedPayload& LargeEnvelope();                // payloads.json

}  // namespace bench
