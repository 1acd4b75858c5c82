// Renders recorded diagnostics as one line each, "file function code: text", so that tests of
// the JSON reader and its streams compare what a host would see as whole text.
#pragma once

#include <string>
#include <vector>

#include "support/RecordingOutput.h"

namespace test {

// Every location of the reader lies under this folder; a report elsewhere shows its full path.
inline constexpr char kSerializerFolder[] = "CVAbstractionLayer/NativeTools/Serializer/";

inline std::string Narrow(const std::wstring& text) {
    std::string narrow;
    for (wchar_t c : text) {
        if (c >= 0x20 && c < 0x7F) {
            narrow.push_back(static_cast<char>(c));
        } else {
            static constexpr char kHex[] = "0123456789abcdef";
            narrow += "\\x";
            for (int shift = c > 0xFF ? 12 : 4; shift >= 0; shift -= 4)
                narrow += kHex[(c >> shift) & 0xF];
        }
    }
    return narrow;
}

inline std::vector<std::string> Render(const std::vector<RecordingOutput::Call>& calls) {
    std::vector<std::string> lines;
    for (const auto& call : calls) {
        std::string file = call.file;
        if (file.rfind(kSerializerFolder, 0) == 0)
            file = "~/" + file.substr(sizeof kSerializerFolder - 1);
        lines.push_back(file + " " + call.function + " " + std::to_string(call.id) + ": " +
                        Narrow(call.text) +
                        (call.level == 2 ? "" : " (level " + std::to_string(call.level) + ")"));
    }
    return lines;
}

}  // namespace test
