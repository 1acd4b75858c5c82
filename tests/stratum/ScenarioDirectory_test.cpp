/*
 * Checks how a scenario folder on disk is written, loaded and refused, mostly by looking at what
 * the exported C functions then serve. The fixture gives each test the built-in scenario and an
 * empty folder. The helpers turn the index, poll and buffer protocols of those functions into
 * plain values, freeing what they receive so that the closing buffer check can pass. Two tests
 * follow a complete load, from the built-in dump and from handwritten files; the other two cover
 * failures, after which the earlier scenario must still be served.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <stratum/Stratum.h>
#include <stratum/StratumControl.h>

#include "support/Platform.h"

namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A fresh folder per test, removed afterwards.
class StratumScenarioFolder : public ::testing::Test {
public:
    // The process id and test name keep test programs running side by side out of each other's
    // folders. Removing the folder before creating it clears leftovers of an aborted run that had
    // the same id.
    void SetUp() override {
        stratum::Reset();
        stratum::LoadDefaultScenario();
        folder_ = fs::temp_directory_path() /
                  ("stratum-test-" + std::to_string(testplatform::ProcessId()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    // GoogleTest also runs this after a failed ASSERT, so an early return from a test leaves no
    // folder behind.
    void TearDown() override { fs::remove_all(folder_); }

    // Binary mode keeps line ends as given, and the explicit length lets zero bytes through. The
    // temporary stream closes at the end of its statement, so the file is complete when this
    // returns.
    void Write(const fs::path& relative, std::string_view bytes) {
        fs::create_directories((folder_ / relative).parent_path());
        std::ofstream(folder_ / relative, std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    // Public, like Write, because the case lambdas of the unreadable folder test use both through
    // a fixture reference.
    fs::path folder_;
};

// The number of hubs collected so far is the next index to ask for. With three hubs the calls use
// 0, 1, 2 and 3, and the null answer to 3 ends the loop. Each string is copied before its buffer
// is freed.
std::vector<std::wstring> DataHubs() {
    std::vector<std::wstring> hubs;
    while (const wchar_t* hub = GetDataHub(static_cast<uint32_t>(hubs.size()), false)) {
        hubs.emplace_back(hub);
        FreeBuffer(hub);
    }
    return hubs;
}

// (accompanying text, payload bytes) of every payload a new subscription receives.
std::vector<std::pair<std::string, std::string>> Drain(void* handler) {
    void* subscription = CreateSubscription(handler, "any/topic", 3);
    std::vector<std::pair<std::string, std::string>> payloads;
    // The bound turns a subscription that never runs dry into a failed comparison instead of a
    // hang.
    for (int guard = 0; guard < 100; ++guard) {
        uint8_t* a = nullptr;
        uint8_t* b = nullptr;
        const size_t count = GetPayloadFromSubscription(subscription, &a, &b);
        // A count of 0 alone is not the end: an empty payload also has count 0 but comes with a
        // buffer, and must be recorded.
        if (count == 0 && !b) break;
        payloads.emplace_back(a ? reinterpret_cast<const char*>(a) : "",
                              std::string(reinterpret_cast<const char*>(b), count));
        FreeBuffer(a);
        FreeBuffer(b);
    }
    DestroySubscription(subscription);
    return payloads;
}

stratum::Bytes Providers(void* handler, uint32_t kind) {
    void* browser = CreateBrowser(handler, stratum::kBrowserKindNames[kind]);
    uint8_t* buffer = nullptr;
    const size_t count = GetProviders(browser, &buffer);
    // A null buffer yields an empty range whatever the count says.
    stratum::Bytes bytes(buffer, buffer + (buffer ? count : 0));
    if (buffer) FreeBuffer(buffer);
    DestroyBrowser(browser);
    return bytes;
}

TEST_F(StratumScenarioFolder, DumpedDefaultScenarioReplaysThroughInitialize) {
    // Taken before the reset, since afterwards there is no built-in scenario left to compare with.
    const std::vector<std::wstring> defaultHubs = DataHubs();
    ASSERT_TRUE(stratum::WriteDefaultScenario(folder_.string()));
    stratum::Reset();  // nothing left to serve but the folder
    const std::string path = folder_.string();
    // The second argument carries the address of the path text as an integer, so the string must
    // outlive the call. The call log shows it as text again, next to the first argument as "1".
    EXPECT_TRUE(
        Initialize(stratum::kStratumScenarioDirectory, reinterpret_cast<uintptr_t>(path.c_str())));
    EXPECT_THAT(stratum::CallsOf("Initialize"),
                ElementsAre(stratum::Call{"Initialize", {"1", path}}));

    EXPECT_EQ(DataHubs(), defaultHubs);
    const wchar_t* user = Store2User(L"grp_operators");
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(std::wstring(user), L"Operators");
    FreeBuffer(user);
    void* handler = RequestHandler(0);
    for (uint32_t kind = 0; kind < 3; ++kind) {
        EXPECT_EQ(Providers(handler, kind), stratum::DefaultProviders(kind)) << kind;
    }
    const auto payloads = Drain(handler);
    // Fatal on a mismatch, because the loop below indexes both lists with the same i.
    ASSERT_EQ(payloads.size(), stratum::DefaultPayloadTexts().size());
    for (size_t i = 0; i < payloads.size(); ++i) {
        // File names count from 1, so payload 0 arrives as runtime-info-1.json.
        EXPECT_EQ(payloads[i].first, "runtime-info-" + std::to_string(i + 1) + ".json");
        EXPECT_EQ(payloads[i].second, stratum::DefaultPayloadTexts()[i]);
    }
    uint8_t* data = nullptr;
    const size_t count = GetUserData(handler, nullptr, 0, &data);
    EXPECT_EQ(stratum::Bytes(data, data + count), stratum::DefaultUserData());
    FreeBuffer(data);
    ReleaseHandler(handler);
    // Belongs at the end, once every buffer handed out above has been freed.
    EXPECT_TRUE(stratum::AllBuffersReleasedOnce());
}

TEST_F(StratumScenarioFolder, HandWrittenFolderReplacesTheWholeScenario) {
    // Covers a UTF-8 byte order mark, a two-byte character (C3 9C is U+00DC), both line endings
    // and a blank line. Only two hubs may come out of it.
    Write("datahubs.txt", "\xEF\xBB\xBFHub \xC3\x9C\r\n\r\nZweiter\n");
    Write("mappings.txt", "anna\ta.store\n\nbert\tb\tc\n");
    // The length is spelled out because a view made from the bare literal would stop at the first
    // zero byte and be empty.
    Write("providers-1.bin", std::string_view("\0\0\0\0\0\0\0\0", 8));
    Write("payloads/b.json", "{\"B\":1}");
    Write("payloads/a.bin", std::string_view("\x01\x00", 2));
    Write("payloads/c.json", "");
    // Neither this file nor the folder named sub.json below may show up among the drained
    // payloads.
    Write("payloads/notes.txt", "not served");
    fs::create_directories(folder_ / "payloads" / "sub.json");
    std::string error;
    ASSERT_TRUE(stratum::LoadScenarioDirectory(folder_.string(), &error)) << error;

    EXPECT_EQ(DataHubs(), (std::vector<std::wstring>{L"Hub \u00dc", L"Zweiter"}));
    const wchar_t* store = User2Store(L"bert");
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(std::wstring(store), L"b\tc");  // split at the first TAB only
    FreeBuffer(store);
    void* handler = RequestHandler(0);
    EXPECT_EQ(Providers(handler, 1), stratum::Bytes(8, 0));
    EXPECT_TRUE(Providers(handler, 0).empty());  // no file, no providers
    // Name order; the empty file answers 0 with its buffers, and ends a poll there.
    EXPECT_THAT(Drain(handler),
                ElementsAre(std::pair<std::string, std::string>{"a.bin", {"\x01\x00", 2}},
                            std::pair<std::string, std::string>{"b.json", "{\"B\":1}"},
                            std::pair<std::string, std::string>{"c.json", ""}));
    uint8_t* data = nullptr;
    // The folder has no userdata.bin, so the count is 0 and the pointer stays null, leaving
    // nothing to free.
    EXPECT_EQ(GetUserData(handler, nullptr, 0, &data), 0u);
    EXPECT_EQ(data, nullptr);
    ReleaseHandler(handler);
    EXPECT_TRUE(stratum::AllBuffersReleasedOnce());
}

TEST_F(StratumScenarioFolder, UnreadableFolderFailsAndKeepsTheScenario) {
    struct Case {
        const char* name;
        std::function<void(StratumScenarioFolder&)> prepare;
        std::string path;  // relative to the folder; "-" for an empty path
        const char* reason;
    } const cases[] = {
        {"missing folder", [](auto&) {}, "absent", "is not a folder"},
        {"a file, not a folder", [](auto& f) { f.Write("plain", "x"); }, "plain",
         "is not a folder"},
        {"empty path", [](auto&) {}, "-", "is not a folder"},
        {"mapping without TAB", [](auto& f) { f.Write("s/mappings.txt", "a\tb\nlonely\n"); }, "s",
         "mappings.txt line 2: no TAB"},
        {"file that is a folder",
         [](auto& f) { fs::create_directories(f.folder_ / "d" / "userdata.bin"); }, "d",
         "userdata.bin: not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare(*this);
        // The marker is needed because joining an empty string to the folder would name the folder
        // itself, which exists.
        const std::string path = c.path == "-" ? "" : (folder_ / c.path).string();
        std::string error;
        EXPECT_FALSE(stratum::LoadScenarioDirectory(path, &error));
        EXPECT_THAT(error, HasSubstr(c.reason));
        EXPECT_EQ(DataHubs().size(), 3u);  // still the built-in scenario
    }
}

// Collects the texts sent to the diagnostics output and drops messages and traces. Text is enabled
// for level 2 alone, so a text sent at another level without asking first fails the check in
// OutputText.
struct TextOutput final : BM::Diag::IDiagXOutput {
    std::vector<std::wstring> texts;
    bool IsMessageEnabled(uint32_t) override { return true; }
    void OutputMessage(const DiagLocation&, uint32_t, uint32_t, const std::wstring&) override {}
    bool IsTraceEnabled(uint32_t) override { return true; }
    void OutputTrace(const DiagLocation&, uint32_t, uint32_t, const std::wstring&) override {}
    bool IsTextEnabled(uint32_t level) override { return level == 2; }
    void OutputText(const DiagLocation&, uint32_t level, uint32_t,
                    const std::wstring& text) override {
        EXPECT_EQ(level, 2u);
        texts.push_back(text);
    }
};

TEST_F(StratumScenarioFolder, InitializeTakesAFolderOnlyForItsOwnFirstArgument) {
    Write("datahubs.txt", "Nur einer\n");
    const std::string path = folder_.string();
    const auto second = reinterpret_cast<uintptr_t>(path.c_str());
    // With 0 or 2 as first argument the call succeeds but the path is not loaded: the three
    // built-in hubs remain, not the single one in the folder.
    for (const uint32_t first : {0u, 2u}) {
        EXPECT_TRUE(Initialize(first, second));
        EXPECT_EQ(DataHubs().size(), 3u) << first;
    }

    // A folder that cannot be read is told through the output the module handed over.
    TextOutput output;
    CSM::PrepareDiagnostics(output);
    const std::string absent = (folder_ / "absent").string();
    EXPECT_FALSE(Initialize(stratum::kStratumScenarioDirectory,
                            reinterpret_cast<uintptr_t>(absent.c_str())));
    // A zero in place of the path fails like the absent folder and adds the second text.
    EXPECT_FALSE(Initialize(stratum::kStratumScenarioDirectory, 0));
    ASSERT_EQ(output.texts.size(), 2u);
    EXPECT_EQ(output.texts[0].find(L"Stratum: cannot load the scenario folder: "), 0u);
    EXPECT_EQ(DataHubs().size(), 3u);

    EXPECT_TRUE(Initialize(stratum::kStratumScenarioDirectory, second));
    EXPECT_EQ(DataHubs(), (std::vector<std::wstring>{L"Nur einer"}));
    // Still two, so the successful load reported nothing.
    EXPECT_EQ(output.texts.size(), 2u);
}

}  // namespace
