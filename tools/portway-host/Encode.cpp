#include "Encode.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "DescriptionWriter.h"
#include "EnvelopeHeader.h"
#include "ExitCodes.h"
#include "JsonSyntax.h"
#include "KindCommand.h"
#include "Session.h"
#include "Text.h"

namespace host {
namespace {

constexpr size_t kMaxDescriptionBytes = 64 * 1024 * 1024;

// The time stamp's text holds 100-nanosecond steps.
std::string CurrentTimeText() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const int64_t nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
    return DateTimeText(nanoseconds - nanoseconds % 100);
}

bool WriteToStandardOutput(const std::vector<uint8_t>& bytes) {
#ifdef _WIN32
    // Payload bytes, not text: no line-end translation.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() &&
           std::fflush(stdout) == 0;
}

}  // namespace

int RunEncode(const std::string& modulePath, const std::string& kindText, const std::string& file,
              bool asWritten) {
    unsigned kind = 0;
    std::vector<uint8_t> text;
    if (const int read = ReadKindAndFile(kindText, file, kind, text); read != kExitOk) {
        return read;
    }
    // A description is far smaller than the payloads it stands for; the parsed tree takes
    // several times the text.
    if (text.size() > kMaxDescriptionBytes) {
        std::cerr << "portway-host: " << file << " is too large for a description\n";
        return kExitUnreadable;
    }
    // The library's parse error quotes the text it last read, which may be a password: the
    // tool's own check says where and what only.
    if (SyntaxFault fault; FindSyntaxFault(text, fault)) {
        std::cerr << "portway-host: " << file
                  << " is not a JSON document: " << FaultPlace(text, fault) << ": " << fault.reason
                  << "\n";
        return kExitFailed;
    }
    // Members are looked up by name: a tree sorted by name keeps that fast for any count.
    nlohmann::json description;
    try {
        description = nlohmann::json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::parse_error& e) {
        std::cerr << "portway-host: " << file << " is not a JSON document the JSON library reads: "
                  << LineAndColumn(text, e.byte == 0 ? 0 : e.byte - 1) << "\n";
        return kExitFailed;
    } catch (const nlohmann::json::exception&) {
        std::cerr << "portway-host: " << file << " is not a JSON document the JSON library reads\n";
        return kExitFailed;
    }

    // Standard output carries the payload only.
    Session session(std::cerr);
    std::unique_ptr<CV::IConverter> writer;
    if (const int made = CreateKindConverter(session, modulePath, kind, false, writer);
        made != kExitOk) {
        return made;
    }
    DescriptionWriter describer(kind, IsEnvelopeKind(kind));
    if (!describer.Write(*writer, description)) {
        std::cerr << "portway-host: " << file << ": " << describer.GetError() << "\n";
        return kExitFailed;
    }
    std::vector<uint8_t> bytes = *writer->GetOutputStream()->GetBuffer()->GetTarget();
    if (IsEnvelopeKind(kind) && !asWritten &&
        !InsertCreationTimestamp(bytes,
                                 describer.GetCreationTimestamp().value_or(CurrentTimeText()))) {
        std::cerr << "portway-host: the module's envelope writer did not start its header with "
                     "\"PackageVersion\"; nothing was written\n";
        return kExitFailed;
    }
    if (!WriteToStandardOutput(bytes)) {
        std::cerr << "portway-host: cannot write the payload to standard output\n";
        return kExitFailed;
    }
    return kExitOk;
}

}  // namespace host
