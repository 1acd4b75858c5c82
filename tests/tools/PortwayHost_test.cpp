// Runs portway-host as a process, as a person or a script would, and checks what it prints and
// the exit code it ends with.
#include <cstdio>
#include <filesystem>
#include <fstream>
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

struct HostRun {
    int exitCode = -1;
    std::string output;  // stdout and stderr together
};

HostRun Host(const std::string& arguments) {
    const testplatform::CommandResult result =
        testplatform::RunCommand(testplatform::Quote(PORTWAY_HOST_PATH) + " " + arguments + " 2>&1");
    return {result.exitCode, result.output};
}

// Text lines from `from` on, up to (not including) the first line that starts with `to`.
std::string Between(const std::string& text, const std::string& from, const std::string& to) {
    const size_t start = text.find(from);
    if (start == std::string::npos) return {};
    const size_t end = text.find("\n" + to, start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string Wide(const std::u16string& text) {
    std::string bytes;
    for (int i = 0; i < 8; ++i) bytes += static_cast<char>((text.size() >> (8 * i)) & 0xFF);
    for (const char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

std::string Count(uint64_t count) {
    std::string bytes;
    for (int i = 0; i < 8; ++i) bytes += static_cast<char>((count >> (8 * i)) & 0xFF);
    return bytes;
}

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
        dir_ = fs::temp_directory_path() /
               ("portway-host-test-" + std::to_string(testplatform::ProcessId()) + "-" + info->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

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
    EXPECT_THAT(out, HasSubstr("[diag text level 2] CBaseObject::Create "
                               "(CVAbstractionLayer/Portway/private/BaseObject:"));
    EXPECT_THAT(out, HasSubstr("): Initializing PWDLL of the CV Abstraction Layer\n"));
    EXPECT_THAT(out, HasSubstr("  - Hub M\u00FCnchen\n"));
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
    // The stop text comes last, after the shutdown.
    const size_t stop = out.find("): Terminated PWDLL of the CV Abstraction Layer");
    ASSERT_NE(stop, std::string::npos);
    EXPECT_GT(stop, out.find("handler released"));
    EXPECT_EQ(Host("").output, out);  // demo is the default
}

TEST_F(PortwayHostTest, ReplayingTheDumpedBuiltInScenarioPrintsTheSameSession) {
    ASSERT_TRUE(stratum::WriteDefaultScenario((dir_ / "default").string()));
    const HostRun builtIn = Host("demo");
    const HostRun replay = Host("demo --scenario " + PathOf("default"));
    EXPECT_EQ(replay.exitCode, 0) << replay.output;
    std::string replayed = replay.output;
    const std::string line = "scenario: " + (dir_ / "default").string() + "\n";
    const size_t at = replayed.find(line);
    ASSERT_NE(at, std::string::npos) << replayed;
    replayed.erase(at, line.size());
    EXPECT_EQ(Between(replayed, "== data hubs", "[diag text"),
              Between(builtIn.output, "== data hubs", "[diag text"));
}

TEST_F(PortwayHostTest, ScenarioFolderReplacesTheBuiltInOne) {
    WriteFile(dir_ / "mine" / "datahubs.txt", "Replay Hub\n");
    WriteFile(dir_ / "mine" / "payloads" / "01.json", kEnvelope);
    const HostRun run = Host("demo --scenario " + PathOf("mine"));
    EXPECT_THAT(run.output, HasSubstr("  - Replay Hub\n"));
    EXPECT_THAT(run.output, Not(HasSubstr("Hub Berlin")));
    EXPECT_THAT(run.output, HasSubstr("  payload 1 (01.json)\n    Name: \"Replayed\"\n"));
    EXPECT_THAT(run.output, HasSubstr("1 payload(s) in 2 poll(s)"));
    EXPECT_THAT(run.output, HasSubstr("  no user data\n"));
}

TEST_F(PortwayHostTest, DecodePrintsEachKindWithItsNestedParts) {
    WriteFile(dir_ / "runtime.json", kEnvelope);
    WriteFile(dir_ / "user.bin", Wide(u"jk") + Wide(u"Windows") + Wide(u"J\u00FCrgen") + Count(2) +
                                     Wide(u"Operators") + Wide(u"\u7BA1\u7406") +
                                     std::string(1, '\x01'));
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
    EXPECT_THAT(run.output, HasSubstr("could not be read completely as kind 3: see the "
                                      "diagnostics above"));

    // A user record cut inside its group list: what was read is kept and shown.
    WriteFile(dir_ / "cut.bin", Wide(u"jk") + Wide(u"W") + Wide(u"N") + Count(5) + Wide(u"one"));
    run = Host("decode --kind 8 " + PathOf("cut.bin"));
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_THAT(run.output, HasSubstr("  Account: \"jk\"\n"));
    EXPECT_THAT(run.output, HasSubstr("  GROUPS: 5 element(s), read 1, incomplete\n"
                                      "    - \"one\"\n"));
    EXPECT_THAT(run.output, HasSubstr("its bytes end early"));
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
        {"demo --scenario " + PathOf("no-such-folder"), 5, "cannot read the scenario folder"},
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
