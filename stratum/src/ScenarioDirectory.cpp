// The scenario folder: reading one in place of the built-in scenario, and writing one out.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "Scenario.h"
#include "Text.h"

namespace stratum {
namespace {

namespace fs = std::filesystem;

// Bounds what a folder can make the stand-in allocate.
constexpr uintmax_t kMaxFileBytes = 64u << 20;
// The count is checked before a file is added, so exactly 10000 files load and one more fails the
// whole read. The error text spells the number out and has to change with it.
constexpr size_t kMaxPayloadFiles = 10000;

// False with a reason when the file exists but cannot be read; an absent file is no error.
bool ReadFile(const fs::path& file, std::optional<Bytes>& bytes, std::string& error) {
    // An absent file returns true and leaves bytes as it was, so a caller that reuses one optional
    // must reset it first. A present but empty file sets it to zero bytes, which is not the same
    // as absent.
    std::error_code code;
    const fs::file_status status = fs::status(file, code);
    if (!fs::exists(status)) {
        return true;
    }
    if (!fs::is_regular_file(status)) {
        error = file.string() + ": not a regular file";
        return false;
    }
    const uintmax_t size = fs::file_size(file, code);
    if (code) {
        error = file.string() + ": " + code.message();
        return false;
    }
    // Checked before the buffer is allocated; a file of exactly 64 MiB still passes.
    if (size > kMaxFileBytes) {
        error = file.string() + ": larger than 64 MiB";
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    Bytes content(static_cast<size_t>(size));
    // The full size has to arrive: a file that shrank after it was measured fails here instead of
    // leaving zeros at the end of the buffer.
    if (!in || !in.read(reinterpret_cast<char*>(content.data()),
                        static_cast<std::streamsize>(content.size()))) {
        error = file.string() + ": cannot be read";
        return false;
    }
    bytes = std::move(content);
    return true;
}

// Lines of a UTF-8 text without their CR LF or LF, a leading byte order mark dropped.
std::vector<std::string> Lines(const Bytes& bytes) {
    std::string text(bytes.begin(), bytes.end());
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.erase(0, 3);
    }
    std::vector<std::string> lines;
    size_t start = 0;
    // Blank lines stay in the result so that callers can count lines, but a final line break adds
    // no entry: "a\r\n\nb\n" gives "a", "" and "b".
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

bool WriteFile(const fs::path& file, std::string_view bytes, std::string& error) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    // The explicit flush brings out write errors that the stream's destructor would swallow.
    if (!out || !out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) ||
        !out.flush()) {
        error = file.string() + ": cannot be written";
        return false;
    }
    return true;
}

bool WriteFile(const fs::path& file, const Bytes& bytes, std::string& error) {
    return WriteFile(
        file, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), error);
}

}  // namespace

// Everything is gathered in a local scenario and moved out at the end, so a failure leaves the
// caller's scenario untouched. On success it is replaced as a whole: a part whose file is absent
// keeps the value of a new Scenario, not the caller's earlier one.
bool ReadScenarioFolder(const std::string& path, Scenario& scenario, std::string& error) {
    const fs::path folder(path);
    std::error_code code;
    if (path.empty() || !fs::is_directory(folder, code)) {
        error = "'" + path + "' is not a folder";
        return false;
    }
    Scenario loaded;
    std::optional<Bytes> bytes;

    if (!ReadFile(folder / "datahubs.txt", bytes, error)) {
        return false;
    }
    if (bytes) {
        for (const std::string& line : Lines(*bytes)) {
            if (!line.empty()) {
                loaded.dataHubs.push_back(Utf8ToUtf16(line));
            }
        }
    }

    // Without the reset, an absent mappings.txt would leave the bytes of datahubs.txt here to be
    // parsed as mappings.
    bytes.reset();
    if (!ReadFile(folder / "mappings.txt", bytes, error)) {
        return false;
    }
    if (bytes) {
        size_t number = 0;
        for (const std::string& line : Lines(*bytes)) {
            // Counted before blank lines are skipped, so the number in the error matches what an
            // editor shows.
            ++number;
            if (line.empty()) {
                continue;
            }
            // Only the first TAB separates: "a\tb\tc" maps user "a" to store text "b\tc".
            const size_t tab = line.find('\t');
            if (tab == std::string::npos) {
                error = (folder / "mappings.txt").string() + " line " + std::to_string(number) +
                        ": no TAB between user and store text";
                return false;
            }
            loaded.mappings.emplace_back(Utf8ToUtf16(line.substr(0, tab)),
                                         Utf8ToUtf16(line.substr(tab + 1)));
        }
    }

    // The number in the file name is the index into kBrowserKindNames, and the writer uses the
    // same pairing; reordering that array would give existing folders another meaning.
    for (uint32_t kind = 0; kind < 3; ++kind) {
        bytes.reset();
        if (!ReadFile(folder / ("providers-" + std::to_string(kind) + ".bin"), bytes, error)) {
            return false;
        }
        if (bytes) {
            loaded.providers[kBrowserKindNames[kind]] = {std::move(*bytes), {}};
        }
    }

    const fs::path payloads = folder / "payloads";
    if (fs::exists(payloads, code)) {
        std::vector<fs::path> files;
        fs::directory_iterator it(payloads, code);
        if (code) {
            error = payloads.string() + ": " + code.message();
            return false;
        }
        for (; it != fs::directory_iterator(); it.increment(code)) {
            if (code) {
                break;
            }
            const fs::path& file = it->path();
            // The comparison is case-sensitive, so "A.JSON" is skipped, and so is a file named
            // just ".json", whose extension is empty.
            const std::string extension = file.extension().string();
            if (it->is_regular_file(code) && (extension == ".json" || extension == ".bin")) {
                if (files.size() == kMaxPayloadFiles) {
                    error = payloads.string() + ": more than 10000 payload files";
                    return false;
                }
                files.push_back(file);
            }
        }
        // A failed increment turns the iterator into the end iterator, so the loop simply stops
        // and the error is reported here.
        if (code) {
            error = payloads.string() + ": " + code.message();
            return false;
        }
        // Directory order is unspecified; sorting makes the payload order repeatable. Names
        // compare as text, so "10.json" comes before "2.json".
        std::sort(files.begin(), files.end(),
                  [](const fs::path& a, const fs::path& b) { return a.filename() < b.filename(); });
        for (const fs::path& file : files) {
            std::optional<Bytes> payload;
            if (!ReadFile(file, payload, error)) {
                return false;
            }
            const std::string name = file.filename().string();
            // The file name becomes the accompanying buffer with a terminating zero: "a.json"
            // gives 7 bytes. WriteScenarioFolder cuts at that zero to get the name back.
            Bytes accompanying(name.begin(), name.end());
            accompanying.push_back(0);
            loaded.anyTopicPayloads.push_back(
                {std::move(accompanying), std::move(payload).value_or(Bytes{}), {}});
        }
    }

    bytes.reset();
    if (!ReadFile(folder / "userdata.bin", bytes, error)) {
        return false;
    }
    if (bytes) {
        loaded.userData = BufferAnswer{std::move(*bytes), {}};
    }

    scenario = std::move(loaded);
    return true;
}

// The counterpart of ReadScenarioFolder, using the same file names and line formats. Files are
// written one after another with no rollback, so a failure leaves the earlier ones in place.
bool WriteScenarioFolder(const std::string& path, const Scenario& scenario, std::string& error) {
    const fs::path folder(path);
    std::error_code code;
    // Creates the folder itself too. The return value is false for a folder that already exists,
    // so only the error code tells failure.
    fs::create_directories(folder / "payloads", code);
    if (code) {
        error = (folder / "payloads").string() + ": " + code.message();
        return false;
    }
    std::string hubs;
    for (const std::wstring& name : scenario.dataHubs) {
        hubs += Utf16ToUtf8(name) + "\n";
    }
    std::string mappings;
    for (const auto& [user, store] : scenario.mappings) {
        mappings += Utf16ToUtf8(user) + "\t" + Utf16ToUtf8(store) + "\n";
    }
    if (!WriteFile(folder / "datahubs.txt", hubs, error) ||
        !WriteFile(folder / "mappings.txt", mappings, error)) {
        return false;
    }
    // A kind without bytes gets no file and so reads back as absent, while present but empty bytes
    // produce an empty file.
    for (uint32_t kind = 0; kind < 3; ++kind) {
        const auto found = scenario.providers.find(kBrowserKindNames[kind]);
        if (found != scenario.providers.end() && found->second.bytes &&
            !WriteFile(folder / ("providers-" + std::to_string(kind) + ".bin"),
                       *found->second.bytes, error)) {
            return false;
        }
    }
    // Counts named payloads as well, so an unnamed third payload becomes payload-3.json even if
    // the first two had names.
    size_t number = 0;
    for (const PayloadAnswer& answer : scenario.anyTopicPayloads) {
        ++number;
        // The name travels in buffer A; without one the file is numbered.
        std::string name;
        if (answer.accompanying && !answer.accompanying->empty()) {
            name.assign(answer.accompanying->begin(), answer.accompanying->end());
            name.resize(name.find('\0') == std::string::npos ? name.size() : name.find('\0'));
        }
        if (name.empty() || name.front() == '.' || name.find('/') != std::string::npos) {
            name = "payload-" + std::to_string(number) + ".json";
        }
        // A payload without a value is written as an empty file and reads back as an empty
        // payload.
        if (!WriteFile(folder / "payloads" / name, answer.payload.value_or(Bytes{}), error)) {
            return false;
        }
    }
    if (scenario.userData && scenario.userData->bytes &&
        !WriteFile(folder / "userdata.bin", *scenario.userData->bytes, error)) {
        return false;
    }
    return true;
}

}  // namespace stratum
