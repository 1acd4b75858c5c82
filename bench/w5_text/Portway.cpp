// The module's own codec, exactly as hosts call it; and, for scale, the same walk on the
// portable scalar loops alone (what a processor without the vector paths gets).
#include <portway/Strings.h>

#include "foundation/TextKernels.h"
#include "w5_text/Codecs.h"

namespace bench {
namespace {

const BM::text::Kernels& Scalar() {
    static const BM::text::Kernels scalar = BM::text::AvailableKernels().front();
    return scalar;
}

}  // namespace

std::wstring Utf8ToWideWithPortway(const std::string& text) {
    return BM::UTF8StringToUTF16String(text);
}

std::string WideToUtf8WithPortway(const std::wstring& text) {
    return BM::UTF16StringToUTF8String(text);
}

std::wstring Utf8ToWideWithPortwayScalar(const std::string& text) {
    return BM::text::DecodeUtf8With(Scalar(), text);
}

std::string WideToUtf8WithPortwayScalar(const std::wstring& text) {
    return BM::text::EncodeUtf8With(Scalar(), text);
}

}  // namespace bench
