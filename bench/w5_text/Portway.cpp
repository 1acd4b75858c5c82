// The module's own codec, exactly as hosts call it.
#include <portway/Strings.h>

#include "w5_text/Codecs.h"

namespace bench {

std::wstring Utf8ToWideWithPortway(const std::string& text) {
    return BM::UTF8StringToUTF16String(text);
}

std::string WideToUtf8WithPortway(const std::wstring& text) {
    return BM::UTF16StringToUTF8String(text);
}

}  // namespace bench
