// The module's own codec, exactly as hosts call it; and, for scale, the same chunked walk on
// the portable scalar loops alone (what a processor without the vector paths gets).
#include <portway/Strings.h>

#include "foundation/TextKernels.h"
#include "w5_text/Codecs.h"

namespace bench {
namespace {

constexpr size_t kChunk = 1024;  // as the module's conversions

// The conversions' walk (Strings.cpp ConvertAll) for texts above one chunk, as W5's are.
template <typename Result, typename In, typename Kernel>
Result Walk(const In* in, size_t count, size_t worstCase, Kernel kernel) {
    typename Result::value_type buffer[(kChunk + 1) * 4];
    BM::text::Step step = kernel(in, 0, kChunk < count ? kChunk : count, count, buffer);
    const double estimate = static_cast<double>(step.written) / static_cast<double>(step.next) *
                                static_cast<double>(count) * 1.125 + 64;
    Result result;
    result.reserve(estimate < static_cast<double>(worstCase) ? static_cast<size_t>(estimate)
                                                             : worstCase);
    result.append(buffer, step.written);
    for (size_t i = step.next; i < count;) {
        const size_t stop = count - i > kChunk ? i + kChunk : count;
        step = kernel(in, i, stop, count, buffer);
        result.append(buffer, step.written);
        i = step.next;
    }
    if (result.size() < result.capacity() / 2) result.shrink_to_fit();
    return result;
}

}  // namespace

std::wstring Utf8ToWideWithPortway(const std::string& text) {
    return BM::UTF8StringToUTF16String(text);
}

std::string WideToUtf8WithPortway(const std::wstring& text) {
    return BM::UTF16StringToUTF8String(text);
}

std::wstring Utf8ToWideWithPortwayScalar(const std::string& text) {
    return Walk<std::wstring>(reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                              text.size(), BM::text::DecodeUtf8Scalar);
}

std::string WideToUtf8WithPortwayScalar(const std::wstring& text) {
    return Walk<std::string>(text.data(), text.size(), text.size() * 4,
                             BM::text::EncodeUtf8Scalar);
}

}  // namespace bench
