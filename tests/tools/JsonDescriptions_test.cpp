// decode --json and encode: a JSON description of each kind encodes to the bytes of a fixture
// written by hand from docs/wire-formats.md, the fixture decodes to the description again, and
// a description that does not fit is refused with the JSON path of the member at fault.
#include <array>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "ToolProcess.h"
#include "WireBytes.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using Json = nlohmann::ordered_json;
using tools_test::Count;
using tools_test::ToolRun;
using tools_test::Wide;

// The build supplies this directory as a macro. It holds kindN.description.json for each kind and
// beside it the payload, as kindN.payload.hex or kindN.payload.json.
const fs::path kFixtures = PORTWAY_TOOL_FIXTURES;

// Two hexadecimal digits per byte, white space between, "#" to the end of the line a comment.
std::string FromHex(const std::string& text) {
    std::string bytes;
    // Digits gather here until there are two, across spaces, line ends and comments, so "4 1"
    // gives the same single byte 0x41 as "41". A lone digit left at the end adds no byte.
    std::string digits;
    bool comment = false;
    for (const char c : text) {
        // The line end must clear the flag before the test below. It then falls through as an
        // ordinary character and is dropped because it is no hexadecimal digit.
        if (c == '\n') comment = false;
        if (comment || c == '#') {
            comment = true;
            continue;
        }
        // The cast keeps bytes above 0x7F from reaching isxdigit as negative values, for which its
        // behaviour is undefined.
        if (std::isxdigit(static_cast<unsigned char>(c)) != 0) digits += c;
        if (digits.size() == 2) {
            // Two digits give 0 to 255, so the value fits one byte: "C3" becomes 195 and is stored
            // as the byte 0xC3.
            bytes += static_cast<char>(std::stoi(digits, nullptr, 16));
            digits.clear();
        }
    }
    return bytes;
}

// The payload fixture of a kind: hexadecimal for binary vectors, the text itself for envelopes.
std::string FixtureBytes(unsigned kind) {
    const fs::path hex = kFixtures / ("kind" + std::to_string(kind) + ".payload.hex");
    // Where both forms exist, the hexadecimal file wins and the .json payload is not read.
    if (fs::exists(hex)) return FromHex(tools_test::ReadBytes(hex));
    std::string text =
        tools_test::ReadBytes(kFixtures / ("kind" + std::to_string(kind) + ".payload.json"));
    // The writer ends with the closing brace; an editor may have added a line end.
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

fs::path DescriptionFile(unsigned kind) {
    return kFixtures / ("kind" + std::to_string(kind) + ".description.json");
}

// With exceptions turned off, malformed text gives a discarded value rather than a JSON null.
// is_object() is false for it, but value() on it throws, so check is_object() before reading
// members.
Json ParsedOrNull(const std::string& text) {
    return Json::parse(text, nullptr, false);
}

// Runs the tool on files in a scratch directory of the test's own. Put writes an input there and
// returns its path, which Encode and DecodeJson pass on as the last argument; the ToolRun they
// return carries the exit code and both output streams.
class JsonDescriptionsTest : public ::testing::Test {
protected:
    // The running test's name tells the directories apart. current_test_info() is null outside a
    // running test, so this belongs in SetUp and not in a static initialiser.
    void SetUp() override {
        scratch_ = tools_test::MakeScratch(
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    // GoogleTest calls this even after an ASSERT has ended the test body early, so failed tests
    // leave no files behind either.
    void TearDown() override { fs::remove_all(scratch_); }

    ToolRun Run(const std::vector<std::string>& arguments) {
        return tools_test::RunTool(arguments, scratch_);
    }
    // Loops call this again with the same name, so a path it returned earlier then refers to the
    // newer contents.
    fs::path Put(const std::string& name, const std::string& bytes) {
        tools_test::WriteBytes(scratch_ / name, bytes);
        return scratch_ / name;
    }
    // Without asWritten an envelope kind gets a time stamp, from the description or else the
    // current time; with it the output is what the module's writer produced, without
    // "CreationTimestamp".
    ToolRun Encode(unsigned kind, const fs::path& description, bool asWritten = false) {
        std::vector<std::string> arguments{"encode", "--kind", std::to_string(kind)};
        if (asWritten) arguments.push_back("--as-written");
        arguments.push_back(description.string());
        return Run(arguments);
    }
    // Without --partial, a payload that cannot be read completely yields only "kind", "complete"
    // and "reason".
    ToolRun DecodeJson(unsigned kind, const fs::path& payload) {
        return Run({"decode", "--kind", std::to_string(kind), "--json", payload.string()});
    }

    fs::path scratch_;
};

TEST_F(JsonDescriptionsTest, EveryKindEncodesToItsFixtureAndDecodesBack) {
    // Kinds 0 to 8 are those with both a reader and a writer; kind 9 is refused for want of
    // either, as the command line test below checks.
    for (unsigned kind = 0; kind <= 8; ++kind) {
        SCOPED_TRACE("kind " + std::to_string(kind));
        const std::string fixture = FixtureBytes(kind);
        // An ASSERT, because comparing against an empty fixture would say nothing about the
        // encoder. It ends the whole test, so later kinds are not tried.
        ASSERT_FALSE(fixture.empty());
        Json description = Json::parse(tools_test::ReadBytes(DescriptionFile(kind)));

        const ToolRun encoded = Encode(kind, DescriptionFile(kind));
        EXPECT_EQ(encoded.exitCode, 0) << encoded.err;
        // For the envelope kinds 3 to 6 this can hold only if the description file gives
        // "CreationTimestamp"; otherwise the current time would go in and the bytes would differ
        // on each run.
        EXPECT_EQ(encoded.out, fixture);
        EXPECT_THAT(encoded.err, HasSubstr("Initializing PWDLL"));  // all but bytes go there

        // Decodes the fixture and not encoded.out, so that an encoder error cannot hide a decoder
        // error or cause a second failure here.
        const ToolRun decoded = DecodeJson(kind, Put("fixture.bin", fixture));
        EXPECT_EQ(decoded.exitCode, 0) << decoded.err;
        EXPECT_THAT(decoded.err, HasSubstr("Initializing PWDLL"));
        if (kind == 7) {
            // Shown as their lengths only; such a document cannot be encoded again.
            description["OldPassword"] = Json{{"characters", 3}};
            // The numbers must match the password lengths in the kind 7 description file.
            // Assigning to a key that is already there keeps its position, which matters for the
            // comparison below.
            description["NewPassword"] = Json{{"characters", 5}};
        }
        // ordered_json compares objects member by member in sequence, so the order counts as well
        // as the values. The description files must therefore also hold "kind" and "complete" in
        // the places where decode writes them.
        EXPECT_EQ(ParsedOrNull(decoded.out), description) << decoded.out;
        if (kind == 7) continue;

        // decode --json | encode | decode --json is stable.
        const ToolRun again = Encode(kind, Put("decoded.json", decoded.out));
        EXPECT_EQ(again.exitCode, 0) << again.err;
        // The decoded document carries the envelope's time stamp along, which is why a second
        // encoding can reach the same bytes.
        EXPECT_EQ(again.out, fixture);
        const ToolRun redecoded = DecodeJson(kind, Put("again.bin", again.out));
        // Compares the text itself, so indentation and number formatting must be stable too, not
        // just the parsed values.
        EXPECT_EQ(redecoded.out, decoded.out);
    }
}

TEST_F(JsonDescriptionsTest, DecodedDocumentsAreIndentedJsonWithTypedValues) {
    // The expected text below repeats the values in the kind 1 fixture, so a change to that
    // fixture has to be made here as well.
    const ToolRun run = DecodeJson(1, Put("provider.bin", FixtureBytes(1)));
    EXPECT_EQ(run.out,
              "{\n"
              "  \"kind\": 1,\n"
              "  \"complete\": true,\n"
              "  \"Type\": \"DH\",\n"
              "  \"InstanceID\": \"i1\",\n"
              "  \"IsOnline\": true,\n"
              "  \"ProviderName\": \"P\",\n"
              "  \"Version\": \"1.0\"\n"
              "}\n");
}

TEST_F(JsonDescriptionsTest, BadDescriptionsNameTheMemberAtFault) {
    const std::string archive =
        R"({"Name":"A","Identifier":"i","Variables":[],"BaseArchiveIdentifier":""})";
    // Builds a kind 3 description that is valid apart from what the two arguments bring in, so the
    // reported path can only point into them.
    auto runtime = [&](const std::string& instances, const std::string& permissions) {
        return R"({"Name":"N","RuntimeInstances":)" + instances + R"(,"Rsa":"",)" +
               R"("VariablePermissions":)" + permissions + R"(,"Archives":[)" + archive + "]}";
    };
    // Left open on purpose: two valid elements and a trailing comma. A case appends its faulty
    // third element and the closing bracket, which is why the expected path has index 2.
    const std::string permissions =
        R"([{"VariableName":"a","PermissionLevel":1},{"VariableName":"b","PermissionLevel":2},)";
    const std::string guid = R"(["0123abcd-4567-89ef-0123-456789abcdef"])";
    // Each case holds one fault. Numeric limits are tested just outside the range: 4294967296 is
    // 2^32, one more than 32 bits hold. So are the dates: 1969-12-31T23:59:59.9999999Z is one 100
    // ns step before 1970, and 2262-04-11T23:47:16.8547759Z is the first such step whose
    // nanoseconds since 1970 exceed 2^63 - 1.
    struct Case {
        unsigned kind;
        std::string description;
        // Searched for within the error output, so a case may give just the beginning of a long
        // message. A member name with a space appears in the path in brackets, as in
        // $.Archives[0]["Extra key"].
        std::string message;
    } const cases[] = {
        // wrong type
        {3, runtime(guid, permissions + R"({"VariableName":"c","PermissionLevel":"high"}])"),
         R"($.VariablePermissions[2].PermissionLevel: expected an unsigned 32-bit number, )"
         R"(got "high")"},
        {1, R"({"Type":"DH","InstanceID":"i","IsOnline":"yes","ProviderName":"","Version":""})",
         R"($.IsOnline: expected true or false, got "yes")"},
        {8,
         R"({"Account":"a","Provider":"p","Name":"n","GROUPS":["x",7],)"
         R"("ResetPasswordOnLogin":false})",
         "$.GROUPS[1]: expected a text, got 7"},
        {2, R"({"Container":{}})", "$.Container: expected an array of objects, got an object"},
        {5, "[]", "$: expected an object, got an array"},
        // missing member
        {6, R"({"VariableName":"v"})",
         "$.AggregationType: expected an unsigned 32-bit number, got nothing (the member is "
         "missing)"},
        {3, runtime(guid, R"([{"PermissionLevel":1}])"),
         "$.VariablePermissions[0].VariableName: expected a text, got nothing"},
        // unknown member
        {5,
         R"({"Name":"A","Identifier":"i","Variables":[],"BaseArchiveIdentifier":"",)"
         R"("Colour":"red"})",
         "$.Colour: expected one of the members Name, Identifier, Variables, "
         "BaseArchiveIdentifier, got the unknown member \"Colour\""},
        {3,
         R"({"Name":"N","RuntimeInstances":[],"Rsa":"","VariablePermissions":[],)"
         R"("Archives":[{"Name":"A","Identifier":"i","Variables":[],)"
         R"("BaseArchiveIdentifier":"","Extra key":1}]})",
         R"($.Archives[0]["Extra key"]: expected one of the members Name, Identifier, )"
         R"(Variables, BaseArchiveIdentifier, got the unknown member "Extra key")"},
        // out of range
        {4, R"({"VariableName":"v","PermissionLevel":4294967296})",
         "$.PermissionLevel: expected an unsigned 32-bit number, got 4294967296"},
        {4, R"({"VariableName":"v","PermissionLevel":-1})",
         "$.PermissionLevel: expected an unsigned 32-bit number, got -1"},
        {6, R"({"VariableName":"v","AggregationType":2.5})",
         "$.AggregationType: expected an unsigned 32-bit number, got 2.5"},
        // invalid GUID text
        {3,
         runtime(R"(["0123abcd-4567-89ef-0123-456789abcdef",)"
                 R"("0123abcd-4567-89ef-0123-456789abcdeg"])",
                 "[]"),
         R"($.RuntimeInstances[1]: expected a GUID text like 0123abcd-4567-89ef-0123-)"
         R"(456789abcdef, got "0123abcd-4567-89ef-0123-456789abcdeg")"},
        {3, runtime(R"(["{0123abcd-4567-89ef-0123-456789abcdef"])", "[]"),
         "$.RuntimeInstances[0]: expected a GUID text"},
        // the envelope, the meta members and passwords
        {4,
         R"({"envelope":{"CreationTimestamp":"2024-02-30T00:00:00.0000000Z"},)"
         R"("VariableName":"v","PermissionLevel":1})",
         "$.envelope.CreationTimestamp: expected a date/time text like "
         "2024-02-29T12:34:56.1234567Z, got \"2024-02-30T00:00:00.0000000Z\""},
        {4,
         R"({"envelope":{"CreationTimestamp":"1969-12-31T23:59:59.9999999Z"},)"
         R"("VariableName":"v","PermissionLevel":1})",
         "$.envelope.CreationTimestamp: expected a date/time text"},
        {4,
         R"({"envelope":{"CreationTimestamp":"2262-04-11T23:47:16.8547759Z"},)"
         R"("VariableName":"v","PermissionLevel":1})",
         "$.envelope.CreationTimestamp: expected a date/time text"},
        {4, R"({"envelope":{"ClientId":"gw-1"},"VariableName":"v","PermissionLevel":1})",
         "$.envelope.ClientId: expected \"\" (the module's envelope writer writes only that), "
         "got \"gw-1\""},
        {0, R"({"version":1,"Typename":"","ClientID":"","Appname":"","Version":""})",
         "$.version: expected no such member (only the envelope kinds 3 to 6 have it), got 1"},
        {6, R"({"kind":4,"VariableName":"v","AggregationType":1})",
         "$.kind: expected 6 (the kind being encoded), got 4"},
        {6, R"({"complete":false,"VariableName":"v","AggregationType":1})",
         "$.complete: expected true (a partial record cannot be encoded), got false"},
        {7, R"({"Name":"n","Provider":"p","OldPassword":{"characters":3},"NewPassword":""})",
         "$.OldPassword: expected the password as a text (decode shows only its length"},
        {6, R"({"VariableName":"a\u0000b","AggregationType":1})",
         "$.VariableName: expected a text without U+0000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        const ToolRun run = Encode(c.kind, Put("description.json", c.description));
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_THAT(run.err, HasSubstr(c.message));
        // A refused description must leave standard output empty, since a caller may be
        // redirecting it into a payload file.
        EXPECT_THAT(run.out, IsEmpty());
    }
}

TEST_F(JsonDescriptionsTest, CommandLineAndFileErrorsHaveTheirExitCodes) {
    // A valid kind 6 description, so that the cases using it can fail only through their
    // arguments.
    const std::string description =
        Put("d.json", R"({"VariableName":"v","AggregationType":1})").string();
    // Ends after the colon, where a value must follow, so the parser itself rejects it before any
    // member is checked.
    const std::string notJson = Put("not.json", "{\"VariableName\":").string();
    struct Case {
        std::vector<std::string> arguments;
        // 2 is for a wrong command line, 6 for a kind that is unknown or unsupported, 5 for a file
        // that cannot be opened, and 1 for contents that cannot be used.
        int exitCode;
        std::string message;
    } const cases[] = {
        {{"encode", "--kind", "6"}, 2, "encode needs a JSON description file"},
        {{"encode", description}, 2, "encode needs --kind K"},
        {{"encode", "--kind", "6", "--json", description}, 2, "unexpected argument '--json'"},
        {{"decode", "--kind", "6", "--as-written", description},
         2,
         "unexpected argument '--as-written'"},
        {{"encode", "--kind", "six", description}, 6, "unknown kind 'six'"},
        {{"encode", "--kind", "9", description}, 6, "the module has no writer for it"},
        {{"decode", "--kind", "9", "--json", description}, 6, "the module has no reader for it"},
        {{"encode", "--kind", "6", (scratch_ / "missing.json").string()}, 5, "cannot open "},
        {{"encode", "--kind", "6", notJson}, 1, "not.json is not a JSON document: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.back());
        const ToolRun run = Run(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_THAT(run.err, HasSubstr(c.message));
        EXPECT_THAT(run.out, IsEmpty());
    }
}

TEST_F(JsonDescriptionsTest, EnvelopesGetTheirTimeStampUnlessAsWritten) {
    // What the module's writer writes: every header member but "CreationTimestamp".
    const ToolRun written = Encode(4, DescriptionFile(4), true);
    EXPECT_EQ(written.exitCode, 0) << written.err;
    EXPECT_EQ(written.out,
              R"({"PackageVersion":1,"ConversationId":"","ClientId":"","Flags":0,)"
              "\"Content\":{\"VariableName\":\"K\u00FChlhaus_02.Tank036.Energie\u26A1\","
              "\"PermissionLevel\":7}}");
    // ... which the module's own reader refuses, and says why.
    const ToolRun refused = DecodeJson(4, Put("written.json", written.out));
    EXPECT_EQ(refused.exitCode, 1);
    const Json document = ParsedOrNull(refused.out);
    // The default is the opposite of what is expected, so a document lacking "complete" fails here
    // instead of passing unnoticed.
    EXPECT_EQ(document.value("complete", true), false) << refused.out;
    EXPECT_THAT(document.value("reason", ""), HasSubstr("CreationTimestamp"));
    EXPECT_THAT(refused.err, HasSubstr("value for item [CreationTimestamp]"));

    // Without a time stamp in the description, the current time goes in.
    const ToolRun now = Encode(6, Put("plain.json", R"({"VariableName":"v","AggregationType":1})"));
    EXPECT_EQ(now.exitCode, 0) << now.err;
    const std::string start = R"({"PackageVersion":1,"CreationTimestamp":")";
    // An ASSERT, because the fixed offsets below mean nothing, and substr may throw, unless the
    // output begins this way.
    ASSERT_EQ(now.out.substr(0, start.size()), start) << now.out;
    // 28 characters: 10 for the date, "T", 8 for the time, ".", 7 decimals and "Z".
    const std::string stamp = now.out.substr(start.size(), 28);
    // A pattern in which "0" stands for any digit and every other character for itself. Only the
    // form is checked, as the current time cannot be predicted.
    const std::string form = "0000-00-00T00:00:00.0000000Z";
    for (size_t i = 0; i < form.size(); ++i) {
        EXPECT_TRUE(form[i] == '0' ? std::isdigit(static_cast<unsigned char>(stamp[i])) != 0
                                   : stamp[i] == form[i])
            << stamp;
    }
    // The 18 characters after the stamp: its closing quote, the comma and the quoted name of the
    // next member.
    EXPECT_EQ(now.out.substr(start.size() + 28, 18), R"(","ConversationId")");
    EXPECT_EQ(DecodeJson(6, Put("now.json", now.out)).exitCode, 0);
}

TEST_F(JsonDescriptionsTest, GuidTextsInEitherCaseAndInBracesGiveTheSameBytes) {
    // The fixed time stamp is essential: with the current time in its place, two runs would differ
    // in more than the GUID.
    auto description = [](const std::string& guid) {
        return R"({"envelope":{"CreationTimestamp":"2024-02-29T12:34:56.1234567Z"},"Name":"",)"
               R"("RuntimeInstances":[")" +
               guid + R"("],"Rsa":"","VariablePermissions":[],"Archives":[]})";
    };
    const std::string lower = "3d9907c7-7653-4097-9732-843ba34b7f01";
    const ToolRun expected = Encode(3, Put("lower.json", description(lower)));
    // Establishes the form the writer uses, lower case without braces, before the other spellings
    // are compared with it.
    EXPECT_THAT(expected.out, HasSubstr("\"RuntimeInstances\":[\"" + lower + "\"]"));
    // Braces are accepted only as a pair; the test of bad descriptions has a GUID with just the
    // opening one, which is refused.
    for (const std::string guid :
         {"3D9907C7-7653-4097-9732-843BA34B7F01", "{3d9907c7-7653-4097-9732-843ba34b7f01}"}) {
        SCOPED_TRACE(guid);
        const ToolRun run = Encode(3, Put("guid.json", description(guid)));
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out, expected.out);
    }
}

TEST_F(JsonDescriptionsTest, PartialReadsShowWhatWasReadAndWhy) {
    struct Case {
        unsigned kind;
        // Each binary payload announces more than it delivers: Count(5) groups with one text
        // following, and Count(4) for the new password with a single byte following.
        std::string payload;
        // Members the reader did not reach appear with their initial values, such as false for
        // "ResetPasswordOnLogin" and 0 characters for "NewPassword". Their order counts in the
        // comparison.
        Json expected;  // the members besides "kind", "complete" and "reason"
        std::string reason;
    } const cases[] = {
        // Cut inside the group list: the first group was read.
        {8, Wide(u"jk") + Wide(u"W") + Wide(u"N") + Count(5) + Wide(u"one"),
         Json{{"Account", "jk"},
              {"Provider", "W"},
              {"Name", "N"},
              {"GROUPS", {"one"}},
              {"ResetPasswordOnLogin", false}},
         "its bytes end early"},
        // Cut inside the new password: the old one is shown by its length only.
        {7, Wide(u"jk") + Wide(u"W") + Wide(u"geheim") + Count(4) + "g",
         Json{{"Name", "jk"},
              {"Provider", "W"},
              {"OldPassword", {{"characters", 6}}},
              {"NewPassword", {{"characters", 0}}}},
         "its bytes end early"},
        // Not even an envelope: nothing was entered.
        {3, "{\"Content\":{}}", Json{{"envelope", Json::object()}}, "PackageVersion"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const fs::path payload = Put("partial.bin", c.payload);
        // Only on request: bytes of another kind would put their texts under this kind's names.
        const ToolRun plain = DecodeJson(c.kind, payload);
        EXPECT_EQ(plain.exitCode, 1) << plain.err;
        Json document = ParsedOrNull(plain.out);
        ASSERT_TRUE(document.is_object()) << plain.out;
        // Just "kind", "complete" and "reason", so nothing of the record shows. The size is taken
        // before operator[] is used below, because that would insert a missing member as null.
        EXPECT_EQ(document.size(), 3u) << plain.out;
        EXPECT_EQ(document["complete"], false);
        EXPECT_THAT(document.value("reason", ""), HasSubstr(c.reason));

        const ToolRun run = Run(
            {"decode", "--kind", std::to_string(c.kind), "--json", "--partial", payload.string()});
        EXPECT_EQ(run.exitCode, 1) << run.err;
        document = ParsedOrNull(run.out);
        ASSERT_TRUE(document.is_object()) << run.out;
        EXPECT_EQ(document["kind"], c.kind);
        EXPECT_EQ(document["complete"], false);
        EXPECT_THAT(document.value("reason", ""), HasSubstr(c.reason));
        // What remains after these are removed is the record alone, which can then be compared as
        // a whole.
        for (const char* meta : {"kind", "complete", "reason"}) document.erase(meta);
        EXPECT_EQ(document, c.expected);
        // The old password of the kind 7 case was read in full, yet neither stream may show it,
        // even with --partial.
        EXPECT_THAT(run.out + run.err, ::testing::Not(HasSubstr("geheim")));
    }
}

}  // namespace
