/*
 * Turns files of the data folder into padded payloads: a path is built from the environment or the
 * compiled-in folder, the file is read whole in binary mode, and its bytes become one payload or
 * one per line. The two accessors at the end hold their payloads in function-local statics, so a
 * file is read on the first call and later calls return the same objects.
 */
#include "common/BenchData.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#ifndef PORTWAY_BENCH_DATA_DIR
#define PORTWAY_BENCH_DATA_DIR "../shared/bench-data"
#endif

namespace bench {

std::string DataDirectory() {
    // A variable that is set but empty counts as unset.
    if (const char* overridden = std::getenv("PORTWAY_BENCH_DATA"); overridden && *overridden) {
        return overridden;
    }
    return PORTWAY_BENCH_DATA_DIR;
}

std::string DataPath(const std::string& file) {
    return DataDirectory() + "/" + file;
}

std::string ReadFileOrDie(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "bench: cannot read %s (set PORTWAY_BENCH_DATA)\n", path.c_str());
        std::exit(2);
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

PaddedPayload::PaddedPayload(const std::string& bytes)
    : storage_(bytes.size() + kPadding, '\0'), size_(bytes.size()) {
    // Only the first size() bytes are overwritten; the zeros behind them stay as padding.
    bytes.copy(storage_.data(), bytes.size());
}

std::vector<PaddedPayload> LoadLines(const std::string& path) {
    const std::string text = ReadFileOrDie(path);
    std::vector<PaddedPayload> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        // For "a\n\nb" the ends are 1, 2 and 4: the middle line has end == start and is dropped,
        // while the last one is kept without a newline.
        if (end > start) lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

}  // namespace bench

namespace bench {

const std::vector<PaddedPayload>& SmallEnvelopes() {
    static const std::vector<PaddedPayload> payloads = LoadLines(DataPath("small-envelopes.jsonl"));
    return payloads;
}

const PaddedPayload& LargeEnvelope() {
    static const PaddedPayload payload(ReadFileOrDie(DataPath("payloads.json")));
    return payload;
}

}  // namespace bench
