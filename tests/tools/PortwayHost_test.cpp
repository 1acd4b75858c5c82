// Runs portway-host as a process, as a person or a script would, and checks what it prints and
// the exit code it ends with.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stratum/StratumControl.h>

#include "support/Platform.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

// Runs the portway-host program through the shell with hand-written scenario folders and payload
// files, and compares its stdout, stderr and exit code with fixed texts. Host() does the running
// for all tests and returns a HostRun with both streams apart and joined. Wide() and Count() build
// binary payloads byte by byte, and kEnvelope is the JSON counterpart that tests use whole, cut or
// altered. The byte offsets in expected messages follow from these builders, so a change to one of
// them or to kEnvelope moves the offsets. Files live in a folder that PortwayHostTest creates and
// removes around each test.
struct HostRun {
    int exitCode = -1;
    std::string out;     // stdout: the records
    std::string err;     // stderr: diagnostics, failures, the session lines
    std::string output;  // both, stdout first
};

HostRun Host(const std::string& arguments) {
    static int runs = 0;
    const fs::path errFile = fs::temp_directory_path() /
                             ("portway-host-stderr-" + std::to_string(testplatform::ProcessId()) +
                              "-" + std::to_string(++runs));
    const testplatform::CommandResult result =
        testplatform::RunCommand(testplatform::Quote(PORTWAY_HOST_PATH) + " " + arguments + " 2>" +
                                 testplatform::Quote(errFile.string()));
    HostRun run;
    run.exitCode = result.exitCode;
    run.out = result.output;
    std::ifstream err(errFile, std::ios::binary);
    run.err = testplatform::TextLines(
        std::string(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>()));
    err.close();
    fs::remove(errFile);
    run.output = run.out + run.err;
    return run;
}

// Text lines from `from` on, up to (not including) the first line that starts with `to`.
std::string Between(const std::string& text, const std::string& from, const std::string& to) {
    // The end is searched with a newline in front, so the starting line does not end the section
    // even when it begins with `to`: in "== a\nx\n== b", from "== a" to "==", the result is "==
    // a\nx". Without a later match the text runs to its end, and without a start the result is
    // empty.
    const size_t start = text.find(from);
    if (start == std::string::npos) return {};
    const size_t end = text.find("\n" + to, start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// A wide string on the wire: the number of UTF-16 units in 8 bytes, lowest byte first, then two
// bytes for each unit, low byte first. u"DH" gives 8 + 4 = 12 bytes. The length counts units, so a
// character outside the basic plane counts as two.
std::string Wide(const std::u16string& text) {
    std::string bytes;
    for (int i = 0; i < 8; ++i) bytes += static_cast<char>((text.size() >> (8 * i)) & 0xFF);
    for (const char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

// An element count in the same form as the length of a wide string: Count(5) is the byte 5 and
// seven zero bytes. The 64-bit parameter keeps the shift by up to 56 bits defined.
std::string Count(uint64_t count) {
    std::string bytes;
    for (int i = 0; i < 8; ++i) bytes += static_cast<char>((count >> (8 * i)) & 0xFF);
    return bytes;
}

// A complete kind 3 envelope on a single line, so a column in a message is the byte offset plus
// one. It has one entry in each list that the listing shows nested, and an escaped character that
// has to come out as UTF-8.
const std::string kEnvelope =
    R"({"PackageVersion":1,"CreationTimestamp":"2024-02-29T12:34:56.1234567Z",)"
    R"("ConversationId":"","ClientId":"","Flags":0,"Content":{"Version":1,"Name":"Replayed",)"
    R"("RuntimeInstances":["3d9907c7-7653-4097-9732-843ba34b7f01"],"Rsa":"r",)"
    R"("VariablePermissions":[{"VariableName":"V\u00e4","PermissionLevel":7}],)"
    R"("Archives":[{"Name":"A","Identifier":"i","Variables":[],"BaseArchiveIdentifier":""}]}})";

class PortwayHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ =
            fs::temp_directory_path() /
            ("portway-host-test-" + std::to_string(testplatform::ProcessId()) + "-" + info->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Quoted for use in a command line. Where a test expects the path in the tool's output, it
    // takes dir_ / name without the quotes.
    std::string PathOf(const std::string& name) const {
        return testplatform::Quote((dir_ / name).string());
    }

    fs::path dir_;
};

TEST_F(PortwayHostTest, DemoRunsAWholeSessionFromStartToStopText) {
    const HostRun run = Host("demo");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const std::string& out = run.output;
    EXPECT_THAT(out, HasSubstr("platform version: Stratum 10.0.0"));
    // The expected text stops at the colon because a source line number follows it; the next check
    // goes on after that number.
    EXPECT_THAT(out, HasSubstr("[diag text level 2] CBaseObject::Create "
                               "(CVAbstractionLayer/Portway/private/BaseObject:"));
    EXPECT_THAT(out, HasSubstr("): Initializing PWDLL of the CV Abstraction Layer\n"));
    EXPECT_THAT(out, HasSubstr("  - Hub M\u00FCnchen\n"));
    // Limits the search to the provider section, so the same words elsewhere in the session cannot
    // satisfy the check.
    EXPECT_THAT(Between(out, "== providers", "=="),
                HasSubstr("runtime server    ProcessRuntime   rt-0002         true      "
                          "K\u00FChlhaus \U0001F3ED Nord"));
    EXPECT_THAT(out, HasSubstr("  payload 1 (runtime-info-1.json)\n"
                               "    Name: \"Projekt Presswerk S\u00FCd\"\n"
                               "    RuntimeInstances: 2 element(s)\n"
                               "      - 3d9907c7-7653-4097-9732-843ba34b7f01\n"));
    EXPECT_THAT(out,
                HasSubstr("          [1]\n"
                          "            VariableName: \"K\u00FChlhaus_02.Tank036.Energie\u26A1\"\n"
                          "            AggregationType: 2\n"));
    EXPECT_THAT(out, HasSubstr("4 payload(s) in 2 poll(s); drained"));
    EXPECT_THAT(out, HasSubstr("  GROUPS: 3 element(s)\n    - \"Operators\"\n"));
    EXPECT_THAT(out, HasSubstr("Store2User(\"jkowalski\") = \"J\u00FCrgen Kowalski\""));
    EXPECT_THAT(out, Not(HasSubstr("incomplete")));
    // Records on stdout, the session lines and the module's texts on stderr, the stop text
    // last.
    EXPECT_THAT(run.out, HasSubstr("handler released"));
    EXPECT_THAT(run.out, Not(HasSubstr("[diag")));
    EXPECT_THAT(run.out, Not(HasSubstr("platform version")));
    EXPECT_THAT(run.err, testing::StartsWith("module: "));
    EXPECT_THAT(run.err, testing::EndsWith("): Terminated PWDLL of the CV Abstraction Layer\n"));
    // The whole output has to be equal, so nothing in it may change from one run to the next, such
    // as a time or the name of a temporary file.
    EXPECT_EQ(Host("").output, out);  // demo is the default
}

TEST_F(PortwayHostTest, ReplayingTheDumpedBuiltInScenarioPrintsTheSameSession) {
    ASSERT_TRUE(stratum::WriteDefaultScenario((dir_ / "default").string()));
    const HostRun builtIn = Host("demo");
    const HostRun replay = Host("demo --scenario " + PathOf("default"));
    EXPECT_EQ(replay.exitCode, 0) << replay.output;
    // The replay prints one line more than the built-in session, the one naming its scenario
    // folder. It must be there, and it is taken out before the two sessions are compared.
    std::string replayed = replay.out;
    const std::string line = "scenario: " + (dir_ / "default").string() + "\n";
    const size_t at = replayed.find(line);
    ASSERT_NE(at, std::string::npos) << replayed;
    replayed.erase(at, line.size());
    // The comparison starts at the data hubs heading, so lines printed before it may differ
    // between the two runs.
    EXPECT_EQ(Between(replayed, "== data hubs", "[diag text"),
              Between(builtIn.out, "== data hubs", "[diag text"));
}

TEST_F(PortwayHostTest, ScenarioFolderReplacesTheBuiltInOne) {
    // The folder has hubs and one payload but no user data: the first two must replace the
    // built-in ones, and the third must be reported as skipped, not filled in from the built-in
    // scenario.
    WriteFile(dir_ / "mine" / "datahubs.txt", "Replay Hub\n");
    WriteFile(dir_ / "mine" / "payloads" / "01.json", kEnvelope);
    const HostRun run = Host("demo --scenario " + PathOf("mine"));
    EXPECT_THAT(run.output, HasSubstr("  - Replay Hub\n"));
    EXPECT_THAT(run.output, Not(HasSubstr("Hub Berlin")));
    EXPECT_THAT(run.output, HasSubstr("  payload 1 (01.json)\n    Name: \"Replayed\"\n"));
    EXPECT_THAT(run.output, HasSubstr("1 payload(s) in 2 poll(s)"));
    EXPECT_THAT(run.output, HasSubstr("  no user data from the platform: skipped\n"));
}

// A folder that holds only some of the optional files: each absent part is said and skipped,
// and the session still succeeds.
TEST_F(PortwayHostTest, PartialScenarioFolderSkipsWhatIsAbsent) {
    WriteFile(dir_ / "partial" / "datahubs.txt", "Only Hub\n");
    const HostRun run = Host("demo --scenario " + PathOf("partial"));
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_THAT(run.output, HasSubstr("  - Only Hub\n"));
    EXPECT_THAT(run.output,
                HasSubstr("browser kind 0: no provider list from the platform: skipped"));
    // Even without payloads there is one poll, compared with two polls for the single payload in
    // the test above.
    EXPECT_THAT(run.output, HasSubstr("0 payload(s) in 1 poll(s)"));
    EXPECT_THAT(run.output, HasSubstr("  no user data from the platform: skipped\n"));
}

// A scenario's payloads are shown only when read whole: user account data put where the user
// information belongs would show its old password as the user's name.
TEST_F(PortwayHostTest, ScenarioPayloadsThatAreNotReadWholeAreNotShown) {
    WriteFile(dir_ / "mixed" / "userdata.bin",
              Wide(u"jk") + Wide(u"Windows") + Wide(u"altGeheim") + Wide(u"neuGeheim"));
    WriteFile(dir_ / "mixed" / "payloads" / "01.json", kEnvelope + " {}");
    const HostRun run = Host("demo --scenario " + PathOf("mixed"));
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_THAT(run.err, HasSubstr("portway-host: payload 1: the runtime information is not one "
                                   "record of its kind: the record ends at byte " +
                                   std::to_string(kEnvelope.size()) + " of " +
                                   std::to_string(kEnvelope.size() + 3) +
                                   "; the 3 bytes after it were not read; it is not shown\n"));
    EXPECT_THAT(run.out, Not(HasSubstr("Replayed")));
    EXPECT_THAT(run.err, HasSubstr("portway-host: the user information could not be read "
                                   "completely (see the diagnostics); it is not shown\n"));
    EXPECT_THAT(run.out, HasSubstr("== user/store text mapping\n  (no user texts to map)\n"));
    EXPECT_THAT(run.output, Not(HasSubstr("Geheim")));
    EXPECT_THAT(run.output, HasSubstr("Terminated PWDLL"));
}

// The stand-in keeps its built-in data when it cannot load a folder; the tool must not replay
// that as if it were the folder's.
TEST_F(PortwayHostTest, ScenarioFolderThatIsNotLoadedEndsWithItsReason) {
    WriteFile(dir_ / "tabless" / "mappings.txt", "user without a tab\n");
    WriteFile(dir_ / "huge" / "datahubs.txt", "Hub\n");
    WriteFile(dir_ / "huge" / "userdata.bin", "");
    // Extends the empty file to 67108865 bytes, one more than 64 MiB, without writing that much
    // from here. resize_file() needs an existing file, which is why it is written first. The hub
    // file beside it is valid, so the size alone is the reason for the refusal.
    fs::resize_file(dir_ / "huge" / "userdata.bin", (64u << 20) + 1);
    struct Case {
        const char* folder;
        const char* reason;
    } const cases[] = {
        {"tabless", "mappings.txt line 1: no TAB between user and store text"},
        {"huge", "userdata.bin: larger than 64 MiB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        const HostRun run = Host(std::string("demo --scenario ") + PathOf(c.folder));
        EXPECT_EQ(run.exitCode, 5) << run.output;
        EXPECT_THAT(run.output,
                    HasSubstr("portway-host: the scenario folder " + (dir_ / c.folder).string() +
                              " was not loaded: " + "Stratum: cannot load the scenario folder: "));
        EXPECT_THAT(run.output, HasSubstr(c.reason));
        EXPECT_THAT(run.output, Not(HasSubstr("Hub Berlin")));
        // The module was already running when the folder was refused, and it still has to be shut
        // down in the normal way before the tool ends.
        EXPECT_THAT(run.output, HasSubstr("Terminated PWDLL"));
    }
}

// Columns are padded by display width: a CJK character or an emoji takes two columns, a
// combining mark none.
TEST_F(PortwayHostTest, ProviderTableAlignsWideCharactersAndEmoji) {
    // One element of a provider list in wire order: Type, InstanceID, one byte for IsOnline,
    // ProviderName and Version. The list puts its element count in front.
    auto provider = [](const std::u16string& name, const std::u16string& version) {
        return Wide(u"DH") + Wide(u"i") + std::string(1, '\x01') + Wide(name) + Wide(version);
    };
    WriteFile(dir_ / "wide" / "providers-0.bin",
              Count(4) + provider(u"\u6771\u4EAC\u30C7\u30FC\u30BF\u30CF\u30D6", u"1") +
                  provider(u"\U0001F642 Smile", u"2") + provider(u"Cafe\u0301", u"3") +
                  provider(u"Plain", u""));
    const HostRun run = Host("demo --scenario " + PathOf("wide"));
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // The first name has seven characters of two columns each, 14 in all, and is wider than the 12
    // columns of its heading, so it sets the width; two spaces separate it from the version. The
    // smiling face and " Smile" take 2 + 6 = 8 columns and get 8 spaces. Cafe with its combining
    // accent takes 4 and gets 12. The last row has no version and ends without trailing spaces.
    EXPECT_THAT(run.out,
                HasSubstr("  Browser       Type  InstanceID  IsOnline  ProviderName    Version\n"
                          "  data hub (#)  DH    i           true      \u6771\u4EAC\u30C7\u30FC"
                          "\u30BF\u30CF\u30D6  1\n"
                          "  data hub (#)  DH    i           true      \U0001F642 Smile        2\n"
                          "  data hub (#)  DH    i           true      Cafe\u0301            3\n"
                          "  data hub (#)  DH    i           true      Plain\n"));
}

TEST_F(PortwayHostTest, DecodePrintsEachKindWithItsNestedParts) {
    WriteFile(dir_ / "runtime.json", kEnvelope);
    // Account, Provider and Name, then the number of groups and the groups themselves, and one
    // byte for ResetPasswordOnLogin at the end.
    WriteFile(dir_ / "user.bin", Wide(u"jk") + Wide(u"Windows") + Wide(u"J\u00FCrgen") + Count(2) +
                                     Wide(u"Operators") + Wide(u"\u7BA1\u7406") +
                                     std::string(1, '\x01'));
    // The zero byte for IsOnline is built with a length, because adding the literal "\0" would end
    // at its first character and append nothing, and the fields after it would shift by one byte.
    WriteFile(dir_ / "providers.bin", Count(1) + Wide(u"DataHub") + Wide(u"dh-1") +
                                          std::string(1, '\0') + Wide(u"Hub") + Wide(u"10"));
    struct Case {
        const char* kind;
        const char* file;
        std::string expected;
    } const cases[] = {
        {"3", "runtime.json",
         "decoding " + (dir_ / "runtime.json").string() + " (" + std::to_string(kEnvelope.size()) +
             " bytes) as kind 3 (runtime information)\n"
             "  Name: \"Replayed\"\n"
             "  RuntimeInstances: 1 element(s)\n"
             "    - 3d9907c7-7653-4097-9732-843ba34b7f01\n"
             "  Rsa: \"r\"\n"
             "  VariablePermissions: 1 object(s)\n"
             "    [1]\n"
             "      VariableName: \"V\u00E4\"\n"
             "      PermissionLevel: 7\n"
             "  Archives: 1 object(s)\n"
             "    [1]\n"
             "      Name: \"A\"\n"
             "      Identifier: \"i\"\n"
             "      Variables: 0 object(s)\n"
             "      BaseArchiveIdentifier: \"\"\n"},
        {"8", "user.bin",
         "  Account: \"jk\"\n"
         "  Provider: \"Windows\"\n"
         "  Name: \"J\u00FCrgen\"\n"
         "  GROUPS: 2 element(s)\n"
         "    - \"Operators\"\n"
         "    - \"\u7BA1\u7406\"\n"
         "  ResetPasswordOnLogin: true\n"},
        {"2", "providers.bin",
         "  Container: 1 object(s)\n"
         "    [1]\n"
         "      Type: \"DataHub\"\n"
         "      InstanceID: \"dh-1\"\n"
         "      IsOnline: false\n"
         "      ProviderName: \"Hub\"\n"
         "      Version: \"10\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const HostRun run = Host(std::string("decode --kind ") + c.kind + " " + PathOf(c.file));
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_THAT(run.output, HasSubstr(c.expected));
    }
}

TEST_F(PortwayHostTest, DecodeExplainsWhyAPayloadCannotBeRead) {
    // No "CreationTimestamp": the envelope reader names the missing member.
    WriteFile(dir_ / "broken.json", R"({"PackageVersion":1,"Content":{}})");
    HostRun run = Host("decode --kind 3 " + PathOf("broken.json"));
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_THAT(run.output, HasSubstr("[diag message level 2 id 3] CJsonInputStream::Read "
                                      "(CVAbstractionLayer/NativeTools/Serializer/"
                                      "JSonInputStream:"));
    EXPECT_THAT(run.output, HasSubstr("Can't get ["));
    EXPECT_THAT(run.output, HasSubstr("value for item [CreationTimestamp]"));
    EXPECT_THAT(run.output, HasSubstr("could not be read completely as kind 3"));
    EXPECT_THAT(run.output, HasSubstr("the JSON is well-formed: the module refused a member or "
                                      "a value (its diagnostics above name it)"));
    EXPECT_THAT(run.output, HasSubstr("the envelope has no \"CreationTimestamp\" member: the "
                                      "module's own writer leaves it out"));
    EXPECT_THAT(run.output, HasSubstr(R"(Add it after "PackageVersion")"));

    // A user record cut inside its group list: what was read is kept, and shown on request.
    WriteFile(dir_ / "cut.bin", Wide(u"jk") + Wide(u"W") + Wide(u"N") + Count(5) + Wide(u"one"));
    run = Host("decode --kind 8 " + PathOf("cut.bin"));
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_THAT(run.err, HasSubstr("could not be read completely as kind 8 (the record is not "
                                   "shown; --partial shows it)"));
    EXPECT_THAT(run.out, Not(HasSubstr("Account")));
    EXPECT_THAT(run.output, HasSubstr("  stopped at byte 54 of 54, in GROUPS[2]"));
    run = Host("decode --partial --kind 8 " + PathOf("cut.bin"));
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_THAT(run.err, HasSubstr("(what was read is shown)"));
    EXPECT_THAT(run.output, HasSubstr("  Account: \"jk\"\n"));
    EXPECT_THAT(run.output, HasSubstr("  GROUPS: 5 element(s), read 1, incomplete\n"
                                      "    - \"one\"\n"));
    EXPECT_THAT(run.output,
                HasSubstr("  stopped at byte 54 of 54, in GROUPS[2]: the input ended "
                          "early: a wide string needs 8 bytes, the input has 0 more\n"));
}

// The module's refusals say what was expected, not where: the tool adds the byte offset, the
// member or field, whether the input ended, and a hint when the file is of the other format.
TEST_F(PortwayHostTest, DecodeSaysWhereAndWhyReadingStopped) {
    WriteFile(dir_ / "cut.json", R"({"PackageVersion":1,)"
                                 "\n"
                                 R"("Content":{"Name":"abc)");
    WriteFile(dir_ / "stray.json", R"({"PackageVersion":1,"Content":{"Rsa":"r"],"Name":""}})");
    WriteFile(dir_ / "cut-provider.bin", Count(2) + Wide(u"DH") + Wide(u"i1") + "\x01" +
                                             Wide(u"P") + Wide(u"1.0") + Wide(u"DH") + "\x02");
    WriteFile(dir_ / "huge-length.bin", Wide(u"jk") + Count(uint64_t{1} << 40) + "ab");
    WriteFile(dir_ / "payload.json", kEnvelope);
    WriteFile(dir_ / "binary.bin", Count(1) + "\x01\x02");
    struct Case {
        const char* kind;
        const char* file;
        std::string where;
        const char* hint;
    } const cases[] = {
        {"3", "cut.json",
         "stopped at byte 43 of 43 (line 2, column 23), in Content.Name: the input ended early: "
         "awaiting the end of a string",
         nullptr},
        {"3", "stray.json",
         "stopped at byte 40 of 53 (line 1, column 41), in Content.Rsa: the bytes do not match: "
         "']' where ',' or '}' belongs",
         nullptr},
        {"2", "cut-provider.bin",
         "stopped at byte 69 of 70, in Container[2].InstanceID: the input ended early: "
         "a wide string needs 8 bytes, the input has 1 more",
         nullptr},
        {"8", "huge-length.bin",
         "stopped at byte 12 of 22, in Provider: the bytes do not match the layout: a wide string "
         "announces a length beyond what the whole file holds",
         nullptr},
        {"8", "payload.json", "",
         "the file looks like JSON, but kinds 0, 1, 2, 7 and 8 are "
         "binary"},
        {"3", "binary.bin", "stopped at byte 0 of 10 (line 1, column 1): the bytes do not match",
         "the file does not look like JSON, but kinds 3 to 6 are JSON envelopes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const HostRun run = Host(std::string("decode --kind ") + c.kind + " " + PathOf(c.file));
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_THAT(run.output, HasSubstr("  " + c.where));
        if (c.hint != nullptr) {
            EXPECT_THAT(run.output, HasSubstr(std::string("  hint: ") + c.hint));
        }
    }
}

// A record read in full with bytes left over is most often a file of another kind: the decode
// fails with its own exit code, says where the record ended, and shows the record on request
// only. White space after an envelope is no remainder.
TEST_F(PortwayHostTest, DecodeRefusesBytesLeftAfterTheRecord) {
    // An empty provider list followed by the bytes of a provider.
    WriteFile(dir_ / "list.bin", Count(0) + Wide(u"x") + Wide(u"y") + std::string(1, '\x01') +
                                     Wide(u"z") + Wide(u"1"));
    WriteFile(dir_ / "exact.bin", Count(0));
    WriteFile(dir_ / "two.json", kEnvelope + "\n" + kEnvelope);
    WriteFile(dir_ / "spaced.json", " " + kEnvelope + " \r\n\t\n");
    WriteFile(dir_ / "garbage.json", kEnvelope + "x");
    struct Case {
        const char* kind;
        const char* file;
        int exitCode;
        std::string message;  // empty: none
        const char* field;    // a line of the record
    } const cases[] = {
        {"2", "list.bin", 7,
         "the payload is not one record of kind 2: the record ends at byte 8 of 49; the 41 "
         "bytes after it were not read",
         "  Container: 0 object(s)\n"},
        {"2", "exact.bin", 0, "", "  Container: 0 object(s)\n"},
        {"3", "two.json", 7,
         "the payload is not one record of kind 3: the record ends at byte " +
             std::to_string(kEnvelope.size()) + " of " + std::to_string(2 * kEnvelope.size() + 1) +
             "; the " + std::to_string(kEnvelope.size() + 1) + " bytes after it were not read",
         "  Name: \"Replayed\"\n"},
        {"3", "spaced.json", 0, "", "  Name: \"Replayed\"\n"},
        {"3", "garbage.json", 7,
         "the payload is not one record of kind 3: the record ends at byte " +
             std::to_string(kEnvelope.size()) + " of " + std::to_string(kEnvelope.size() + 1) +
             "; the 1 byte after it was not read",
         "  Name: \"Replayed\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string arguments = std::string("--kind ") + c.kind + " " + PathOf(c.file);
        const HostRun run = Host("decode " + arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
        if (c.message.empty()) {
            EXPECT_THAT(run.out, HasSubstr(c.field));
            EXPECT_THAT(run.err, Not(HasSubstr("portway-host:")));
            continue;
        }
        EXPECT_THAT(run.err, HasSubstr("portway-host: " + c.message +
                                       " (the record is not shown; --partial shows it)"));
        EXPECT_THAT(run.out, Not(HasSubstr(c.field)));
        const HostRun partial = Host("decode --partial " + arguments);
        EXPECT_EQ(partial.exitCode, c.exitCode);
        EXPECT_THAT(partial.err, HasSubstr(c.message + " (what was read is shown)"));
        EXPECT_THAT(partial.out, HasSubstr(c.field));
    }
}

// The module reads a text that is no GUID as an empty GUID and goes on; the listing marks it.
TEST_F(PortwayHostTest, DecodeMarksAnInvalidGuidReadAsEmpty) {
    std::string payload = kEnvelope;
    const std::string guid = "3d9907c7-7653-4097-9732-843ba34b7f01";
    // The GUID has to occur in kEnvelope exactly as written above; if it did not, find() would
    // return npos and replace() would throw.
    payload.replace(payload.find(guid), guid.size(), "not-a-guid");
    WriteFile(dir_ / "bad-guid.json", payload);
    const HostRun run = Host("decode --kind 3 " + PathOf("bad-guid.json"));
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_THAT(run.output, HasSubstr("  RuntimeInstances: 1 element(s)\n"
                                      "    - (empty: the payload's text is no valid GUID)\n"));
}

// Each kind of bad input a person or a script hands the tool: its exit code, its message on
// stderr, and nothing but records on stdout.
TEST_F(PortwayHostTest, BadInputsGetTheirExitCodeAndAMessageThatSaysWhy) {
    WriteFile(dir_ / "empty.bin", "");
    WriteFile(dir_ / "random.bin",
              std::string("\x9f\x3c\xe1\x07\x55\xaa\x10\xfe\x81\x42\x00\x7d", 12));
    WriteFile(dir_ / "truncated.json", kEnvelope.substr(0, 100));
    WriteFile(dir_ / "envelope.json", kEnvelope);
    fs::create_directories(dir_ / "folder");
    struct Case {
        const char* what;
        std::string arguments;
        int exitCode;
        std::string message;
    } const cases[] = {
        {"missing", "decode --kind 3 " + PathOf("missing.json"), 5,
         "portway-host: cannot open " + (dir_ / "missing.json").string() + ": no such file\n"},
        {"a folder", "decode --kind 3 " + PathOf("folder"), 5,
         (dir_ / "folder").string() + " is a folder, not a payload file"},
        {"empty", "decode --kind 8 " + PathOf("empty.bin"), 1,
         "stopped at byte 0 of 0, in Account: the input ended early: a wide string needs 8 "
         "bytes, the input has 0 more"},
        {"empty envelope", "decode --kind 3 " + PathOf("empty.bin"), 1,
         "stopped at byte 0 of 0 (line 1, column 1): the input ended early: awaiting '{'"},
        {"random bytes", "decode --kind 2 " + PathOf("random.bin"), 1,
         "stopped at byte 0 of 12, in Container: the bytes do not match the layout: an element "
         "count beyond what the whole file holds"},
        {"truncated", "decode --kind 3 " + PathOf("truncated.json"), 1,
         "stopped at byte 100 of 100 (line 1, column 101), in ConversationId: the input ended "
         "early"},
        {"wrong kind", "decode --kind 7 " + PathOf("envelope.json"), 1,
         "hint: the file looks like JSON, but kinds 0, 1, 2, 7 and 8 are binary vectors"},
        {"unknown kind", "decode --kind 12 " + PathOf("envelope.json"), 6, "unknown kind 12"},
        {"scenario without a folder", "demo --scenario", 2, "--scenario needs a folder"},
        {"kind without a number", "decode " + PathOf("envelope.json") + " --kind", 2,
         "--kind needs a kind, a number 0 to 8"},
        {"scenario that is a file", "demo --scenario " + PathOf("empty.bin"), 5,
         "cannot read the scenario folder " + (dir_ / "empty.bin").string() + ": not a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const HostRun run = Host(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
        EXPECT_THAT(run.err, HasSubstr(c.message));
        EXPECT_THAT(run.out, Not(HasSubstr("portway-host:")));
        EXPECT_THAT(run.out, Not(HasSubstr("[diag")));
    }
}

TEST_F(PortwayHostTest, QuietLeavesOutTheSessionLinesOnly) {
    const HostRun loud = Host("demo");
    // The option stands before the command here and, in its short form, after it further down;
    // both places have to work.
    const HostRun quiet = Host("--quiet demo");
    EXPECT_EQ(quiet.exitCode, 0) << quiet.output;
    EXPECT_EQ(quiet.out, loud.out);
    // A successful quiet run leaves stderr empty, so anything a script finds there is a real
    // message.
    EXPECT_EQ(quiet.err, "");
    EXPECT_THAT(loud.err, HasSubstr("platform version: "));

    // The first 60 bytes end inside the time stamp, so reading fails in the middle of a string and
    // there is a reason to report.
    WriteFile(dir_ / "cut.json", kEnvelope.substr(0, 60));
    const HostRun failed = Host("decode -q --kind 3 " + PathOf("cut.json"));
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_THAT(failed.err, Not(HasSubstr("module: ")));
    EXPECT_THAT(failed.err, Not(HasSubstr("PWDLL")));
    EXPECT_THAT(failed.err, HasSubstr("[diag message level 2 id 14]"));  // the reason stays
    EXPECT_THAT(failed.err, HasSubstr("stopped at byte 60 of 60"));
}

TEST_F(PortwayHostTest, HelpListsEveryOptionAndExitCode) {
    const HostRun run = Host("--help");
    EXPECT_EQ(run.exitCode, 0);
    for (const char* item : {"--module PATH", "--quiet, -q", "--scenario DIR", "--kind K", "FILE",
                             "--help, -h", "--partial", "at most 256 MiB", "  0  done", "  1  ",
                             "  2  bad", "  3  ", "  4  ", "  5  ", "  6  ", "  7  decode"}) {
        EXPECT_THAT(run.out, HasSubstr(item));
    }
}

TEST_F(PortwayHostTest, ErrorsHaveTheirOwnExitCodes) {
    WriteFile(dir_ / "payload.json", kEnvelope);
    const std::string payload = PathOf("payload.json");
    struct Case {
        std::string arguments;
        int exitCode;
        std::string message;
        bool moduleCreated = false;  // the module itself had to be asked
    } const cases[] = {
        {"--module /nonexistent/libPortway_10_0.so", 3, "cannot load /nonexistent/"},
        {"--module " + testplatform::Quote(INCOMPATIBLE_MODULE_PATH) + " demo", 4,
         "is not compatible with interface version"},
        {"decode --kind 3 " + PathOf("missing.json"), 5, "cannot open "},
        {"demo --scenario " + PathOf("no-such-folder"), 5,
         "cannot read the scenario folder " + (dir_ / "no-such-folder").string() +
             ": no such folder\n"},
        {"decode --kind 9 " + payload, 6, "unknown kind 9", true},
        {"decode --kind runtime " + payload, 6, "unknown kind 'runtime'"},
        {"decode " + payload, 2, "decode needs --kind K"},
        {"decode --kind 3", 2, "decode needs a payload file"},
        {"frobnicate", 2, "unknown command 'frobnicate'"},
        {"demo --verbose", 2, "unexpected argument '--verbose'"},
        {"--module", 2, "--module needs a path"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const HostRun run = Host(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
        EXPECT_THAT(run.output, HasSubstr(c.message));
        // An error found before the module was created shows no start text; once it was
        // created, it is destroyed cleanly.
        if (c.moduleCreated) {
            EXPECT_THAT(run.output, HasSubstr("Terminated PWDLL"));
        } else {
            EXPECT_THAT(run.output, Not(HasSubstr("Initializing PWDLL")));
        }
    }
}

}  // namespace
