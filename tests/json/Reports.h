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
            narrow += "\\x" + std::to_string(static_cast<unsigned long>(c));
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
