#include "Decode.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <string_view>
#include <system_error>
#include <vector>

#include "ExitCodes.h"
#include "JsonSyntax.h"
#include "PayloadRead.h"
#include "PayloadStop.h"
#include "RecordReader.h"
#include "Session.h"

namespace host {
namespace {

// Kinds run from 0 to 8. The name table has this size, and the messages that state the range must
// change with it.
constexpr unsigned kKindCount = 9;
// A captured payload is small; refuse anything that could only be a wrong file.
constexpr std::streamoff kMaxPayloadBytes = 256LL * 1024 * 1024;

}  // namespace

// The whole text must be one unsigned decimal number: "7" gives 7, while "", "-1", "7x" and a
// number too large for the type are refused. The range is not checked here, so "12" passes and is
// left to the caller.
bool ParseKind(const std::string& text, unsigned& kind) {
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, kind);
    return !text.empty() && error == std::errc{} && stop == end;
}

// The file's bytes, or why there are none: the tool says what is wrong with the path rather
// than a bare "cannot open".
bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code code;
    const fs::file_status status = fs::status(path, code);
    if (code && status.type() != fs::file_type::not_found) {
        error = "cannot open " + path + ": " + code.message();
        return false;
    }
    if (!fs::exists(status)) {
        // In the tool's own words: every system spells this one differently.
        error = "cannot open " + path + ": no such file";
        return false;
    }
    if (fs::is_directory(status)) {
        error = path + " is a folder, not a payload file";
        return false;
    }
    errno = 0;
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        // The C library's reason, where the stream's open left one.
        error = "cannot open " + path +
                (errno != 0 ? ": " + std::error_code(errno, std::generic_category()).message()
                            : std::string());
        return false;
    }
    const std::streamoff size = in.tellg();
    if (size < 0) {
        error = "cannot read " + path + ": it has no size (not a regular file?)";
        return false;
    }
    if (size > kMaxPayloadBytes) {
        error = path + " holds " + std::to_string(size) +
                " bytes, more than a payload file may (256 MiB)";
        return false;
    }
    bytes.resize(static_cast<size_t>(size));
    in.seekg(0);
    if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), size)) {
        error = "cannot read " + path + ": the read failed";
        return false;
    }
    return true;
}

// Kinds 0 to 2, 7 and 8 are binary vectors; 3 to 6 are JSON text.
bool IsBinaryKind(unsigned kind) {
    return kind <= 2 || kind >= 7;
}

namespace {

constexpr unsigned kAccountDataKind = 7;

bool FitsLayout(IConverterFactory& factory, unsigned kind, const std::vector<uint8_t>& bytes) {
    std::unique_ptr<CV::IConverter> walker = factory.CreateConverter(kind, true);
    if (!walker) return false;
    const PayloadStop layout = FindBinaryStop(*walker, bytes);
    return !layout.found && layout.end == bytes.size();
}

}  // namespace

bool HideTextsOfAccountData(IConverterFactory& factory, unsigned kind,
                            const std::vector<uint8_t>& bytes, bool whole, RecordNode& record) {
    if (kind == kAccountDataKind || !IsBinaryKind(kind)) return false;
    std::unique_ptr<CV::IConverter> walker = factory.CreateConverter(kAccountDataKind, true);
    if (!walker) return false;
    // After a failed read the file may also be account data cut short.
    const PayloadStop layout = FindBinaryStop(*walker, bytes);
    const bool fits = layout.found ? !whole && layout.endedEarly : layout.end == bytes.size();
    if (!fits) return false;
    HideTexts(record);
    std::cerr << "portway-host: note: the bytes fit the layout of kind 7 (user account data)"
              << (layout.found ? " as far as they go" : " as well")
              << ": its passwords would stand under this kind's names, so every text is "
                 "shown by its length only\n";
    return true;
}

std::vector<std::string> DecodeHints(IConverterFactory& factory, unsigned kind,
                                     const std::vector<uint8_t>& bytes) {
    std::vector<std::string> hints;
    const std::string format = FormatHint(IsBinaryKind(kind), bytes);
    if (!format.empty()) hints.push_back(format);
    // For JSON text no binary layout fits; bytes given as a JSON kind are JSON when no hint
    // says otherwise.
    if (IsBinaryKind(kind) != format.empty()) return hints;
    // The binary kinds whose layout the bytes fit exactly: most often the file's own kind.
    std::string fitting;
    size_t count = 0;
    for (const unsigned other : {0U, 1U, 2U, 7U, 8U}) {
        if (other == kind) continue;
        if (!FitsLayout(factory, other, bytes)) continue;
        fitting += (count++ == 0 ? "" : ", ") + std::string("kind ") + std::to_string(other) +
                   " (" + KindName(other) + ")";
    }
    if (count != 0) {
        hints.push_back("the bytes fit the layout of " + fitting + " exactly");
    }
    return hints;
}

namespace {

// What the tool can add to the module's refusal: where reading stopped and why.
void ExplainRefusal(std::ostream& out, IConverterFactory& factory, unsigned kind,
                    const std::vector<uint8_t>& bytes, bool moduleReported, bool missingTimestamp) {
    const bool binary = IsBinaryKind(kind);
    PayloadStop stop;
    if (binary) {
        std::unique_ptr<CV::IConverter> walker = factory.CreateConverter(kind, true);
        if (walker) stop = FindBinaryStop(*walker, bytes);
    } else {
        stop = FindJsonStop(bytes);
    }
    if (stop.found) {
        out << "  stopped at byte " << stop.offset << " of " << bytes.size();
        if (!binary) out << " (" << LineAndColumn(bytes, stop.offset) << ")";
        if (!stop.path.empty()) out << ", in " << stop.path;
        out << ": " << stop.reason << "\n";
    } else if (binary) {
        out << "  the bytes fit the record's layout as far as the tool can see\n";
    } else {
        out << "  the JSON is well-formed: the module refused a member or a value"
            << (moduleReported ? " (its diagnostics above name it)" : "") << "\n";
    }
    if (missingTimestamp) {
        out << "  the envelope has no \"CreationTimestamp\" member: the module's own writer "
               "leaves it out, and its reader requires it. Add it after \"PackageVersion\", e.g. "
               "{\"PackageVersion\":1,\"CreationTimestamp\":\"2024-02-29T12:34:56.1234567Z\",...}"
               "\n";
    }
}

void PrintHints(std::ostream& out, IConverterFactory& factory, unsigned kind,
                const std::vector<uint8_t>& bytes) {
    for (const std::string& hint : DecodeHints(factory, kind, bytes)) {
        out << "  hint: " << hint << "\n";
    }
}

}  // namespace

const char* KindName(unsigned kind) {
    static const char* const names[kKindCount] = {
        "data-hub configuration", "provider", "provider list",    "runtime information",
        "variable permission",    "archive",  "archive variable", "user account data",
        "user information"};
    // Null for 9 and above, so a caller that prints the name needs a kind within the table.
    return kind < kKindCount ? names[kind] : nullptr;
}

int RunDecode(std::ostream& out, const std::string& modulePath, const std::string& kindText,
              const std::string& file, bool partial) {
    unsigned kind = 0;
    if (!ParseKind(kindText, kind)) {
        std::cerr << "portway-host: unknown kind '" << kindText
                  << "' (kinds are the numbers 0 to 8)\n";
        return kExitUnknownKind;
    }
    std::vector<uint8_t> bytes;
    std::string error;
    if (!ReadFile(file, bytes, error)) {
        std::cerr << "portway-host: " << error << "\n";
        return kExitUnreadable;
    }

    Session session(out);
    if (const int opened = session.Open(modulePath, 0, 0); opened != kExitOk) return opened;
    IConverterFactory& factory = session.Base().GetConverterFactory();
    std::unique_ptr<CV::IConverter> reader = factory.CreateConverter(kind, true);
    if (!reader || reader->GetInputStream() == nullptr) {
        std::cerr << "portway-host: unknown kind " << kind
                  << ": the module has no reader for it (kinds are 0 to 8)\n";
        return kExitUnknownKind;
    }

    out << "decoding " << file << " (" << bytes.size() << " bytes) as kind " << kind << " ("
        << KindName(kind) << ")\n";
    reader->GetInputStream()->GetBuffer()->SetData(DataSpan{bytes.data(), bytes.size()});
    RecordNode record;
    const unsigned reportsBefore = session.Output().GetMessageCount();
    const PayloadRead read =
        ReadPayload(*reader, KindName(kind), IsBinaryKind(kind), bytes, record);
    // A read that fails or leaves bytes over may be of another kind, whose texts (a password
    // among them) then stand under this kind's names: no masking by name can catch them.
    if (read.Whole() || partial) {
        HideTextsOfAccountData(factory, kind, bytes, read.Whole(), record);
        PrintRecord(out, record, 1);
    }
    if (read.Whole()) return kExitOk;
    const char* const shown =
        partial ? " (what was read is shown)" : " (the record is not shown; --partial shows it)";

    if (read.complete) {
        std::cerr << "portway-host: the payload is not one record of kind " << kind << ": "
                  << LeftOverText(read) << shown << "\n";
        PrintHints(std::cerr, factory, kind, bytes);
        return kExitLeftOver;
    }
    const bool reported = session.Output().GetMessageCount() > reportsBefore;
    std::cerr << "portway-host: the payload could not be read completely as kind " << kind << shown
              << "\n";
    // What the module itself writes lacks this member: say so rather than leave a reader puzzled
    // by the module refusing its own output.
    constexpr std::string_view kTimestamp = "\"CreationTimestamp\"";
    const bool missingTimestamp =
        !IsBinaryKind(kind) && session.Output().HasReported("CreationTimestamp") &&
        std::search(bytes.begin(), bytes.end(), kTimestamp.begin(), kTimestamp.end()) ==
            bytes.end();
    ExplainRefusal(std::cerr, factory, kind, bytes, reported, missingTimestamp);
    PrintHints(std::cerr, factory, kind, bytes);
    return kExitFailed;
}

}  // namespace host
