// glibc iconv between UTF-8 and UTF-16LE, one descriptor per direction kept for the thread.
// iconv has no replacement mode: ill-formed input ends the conversion (the texts here are valid).
#include <iconv.h>

#include <cstdint>
#include <vector>

#include "w5_text/Codecs.h"

namespace bench {
namespace {

// Converts between UTF-8 and std::wstring by way of a UTF-16LE byte buffer. Each direction keeps
// its own thread-local Descriptor, because an iconv descriptor carries conversion state, while
// both share the thread's one Scratch buffer, whose content lasts only until the next conversion.
// Convert reports a failed open or conversion as -1, which both functions turn into an empty
// string, the same result as for empty input.
class Descriptor {
public:
    Descriptor(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Descriptor() {
        if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    // Bytes written to out, or -1 on failure.
    long Convert(const char* in, size_t size, char* out, size_t capacity) {
        if (cd_ == reinterpret_cast<iconv_t>(-1)) return -1;
        // Returns the descriptor to its initial state, which an earlier failed conversion may have
        // left midway.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char* input = const_cast<char*>(in);
        char* output = out;
        size_t inLeft = size;
        size_t outLeft = capacity;
        if (iconv(cd_, &input, &inLeft, &output, &outLeft) == static_cast<size_t>(-1)) return -1;
        // iconv returns a count of irreversible conversions, not bytes, so the length comes from
        // the space used up.
        return static_cast<long>(capacity - outLeft);
    }

private:
    iconv_t cd_;
};

std::vector<uint8_t>& Scratch(size_t bytes) {
    thread_local std::vector<uint8_t> scratch;
    // Only grows, so the buffer may be larger than asked for and callers must keep to their own
    // byte counts.
    if (scratch.size() < bytes) scratch.resize(bytes);
    return scratch;
}

}  // namespace

std::wstring Utf8ToWideWithIconv(const std::string& text) {
    thread_local Descriptor descriptor("UTF-16LE", "UTF-8");
    // Two bytes per input byte always suffice: ASCII goes from 1 to 2, a four-byte sequence to a
    // 4-byte surrogate pair.
    std::vector<uint8_t>& scratch = Scratch(2 * text.size());
    const long bytes = descriptor.Convert(text.data(), text.size(),
                                          reinterpret_cast<char*>(scratch.data()), scratch.size());
    if (bytes < 0) return {};
    std::wstring out(static_cast<size_t>(bytes) / 2, L'\0');
    for (size_t i = 0; i < out.size(); ++i) {
        out[i] = static_cast<wchar_t>(scratch[2 * i] | scratch[2 * i + 1] << 8);
    }
    return out;
}

std::string WideToUtf8WithIconv(const std::wstring& text) {
    thread_local Descriptor descriptor("UTF-8", "UTF-16LE");
    std::vector<uint8_t>& scratch = Scratch(2 * text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        scratch[2 * i] = static_cast<uint8_t>(text[i] & 0xFF);
        scratch[2 * i + 1] = static_cast<uint8_t>((text[i] >> 8) & 0xFF);
    }
    // Three bytes per unit is the upper bound: U+20AC takes 3 for one unit, a surrogate pair 4 for
    // two.
    std::string out(3 * text.size(), '\0');
    const long bytes = descriptor.Convert(reinterpret_cast<const char*>(scratch.data()),
                                          2 * text.size(), out.data(), out.size());
    out.resize(bytes < 0 ? 0 : static_cast<size_t>(bytes));
    return out;
}

}  // namespace bench
