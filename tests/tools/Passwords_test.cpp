// The user account data (kind 7) carries an old and a new password: decode shows only their
// lengths, and no error of decode or encode shows a byte of them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ToolProcess.h"
#include "WireBytes.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using tools_test::Count;
using tools_test::Wide;

class PasswordsTest : public ::testing::Test {
protected:
    void SetUp() override {
        scratch_ = tools_test::MakeScratch(
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    void TearDown() override { std::filesystem::remove_all(scratch_); }

    tools_test::ToolRun Decode(const std::string& bytes, std::vector<std::string> options = {},
                               const char* kind = "7") {
        const auto file = scratch_ / "account.bin";
        tools_test::WriteBytes(file, bytes);
        std::vector<std::string> arguments{"decode", "--kind", kind};
        arguments.insert(arguments.end(), options.begin(), options.end());
        arguments.push_back(file.string());
        return tools_test::RunTool(arguments, scratch_);
    }

    std::filesystem::path scratch_;
};

TEST_F(PasswordsTest, PasswordsShowAsTheirLengthOnly) {
    // The new password has a character outside the basic plane: two units, one character.
    const tools_test::ToolRun run =
        Decode(Wide(u"jk") + Wide(u"Windows") + Wide(u"alt-Geheim") + Wide(u"n\U0001F511u"));
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_THAT(run.out, HasSubstr("  Name: \"jk\"\n"
                                   "  Provider: \"Windows\"\n"
                                   "  OldPassword: (10 characters)\n"
                                   "  NewPassword: (3 characters)\n"));
    EXPECT_THAT(run.out + run.err, Not(HasSubstr("Geheim")));
    EXPECT_THAT(run.out + run.err, Not(HasSubstr("n\U0001F511u")));
}

TEST_F(PasswordsTest, PasswordsStayHiddenWhenTheReadFails) {
    struct Case {
        const char* what;
        std::string bytes;
        const char* shown;
    } const cases[] = {
        {"cut inside the new password",
         Wide(u"jk") + Wide(u"W") + Wide(u"geheim1") + Count(8) + std::string("g\0e\0h\0", 6),
         "  OldPassword: (7 characters)\n"},
        {"cut inside the old password", Wide(u"jk") + Wide(u"W") + Count(7) + "ge",
         "  OldPassword: (0 characters)\n  NewPassword: (0 characters)\n"},
        {"one character", Wide(u"jk") + Wide(u"W") + Wide(u"g"), "  OldPassword: (1 character)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_THAT(Decode(c.bytes).out, Not(HasSubstr("OldPassword")));
        const tools_test::ToolRun run = Decode(c.bytes, {"--partial"});
        EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
        EXPECT_THAT(run.out, HasSubstr(c.shown));
        EXPECT_THAT(run.err, HasSubstr("could not be read completely"));
        EXPECT_THAT(run.out + run.err, Not(HasSubstr("geheim1")));
        EXPECT_THAT(run.out + run.err, Not(HasSubstr("\"g")));
    }
}

// Read as another binary kind, the passwords would stand under that kind's names. Such a read
// fails or leaves bytes over, and then shows no record; where it is shown (--partial, or bytes
// that fit both layouts) every text is shown by its length.
TEST_F(PasswordsTest, AccountDataReadAsAnotherKindShowsNoPassword) {
    const std::string account =
        Wide(u"jk") + Wide(u"Windows") + Wide(u"altGeheim") + Wide(u"neuGeheim");
    const std::string noNames = Wide(u"") + Wide(u"") + Wide(u"altGeheim") + Wide(u"neuGeheim");
    struct Case {
        const char* what;
        std::string bytes;
        const char* kind;
        std::vector<std::string> options;
        int exitCode;
        std::vector<std::string> shown;
    } const cases[] = {
        {"as user information",
         account,
         "8",
         {},
         1,
         {"(the record is not shown; --partial shows it)",
          "hint: the bytes fit the layout of kind 7 (user account data) exactly"}},
        {"as user information, what was read",
         account,
         "8",
         {"--partial"},
         1,
         {"  Name: (9 characters)\n",
          "as well: its passwords would stand under this kind's "
          "names, so every text is shown by its length only"}},
        {"cut short, what was read",
         account.substr(0, 70),
         "8",
         {"--partial"},
         1,
         {"  Name: (9 characters)\n",
          "fit the layout of kind 7 (user account data) as far as "
          "they go"}},
        {"as user information, in JSON",
         account,
         "8",
         {"--json"},
         1,
         {"\"complete\": false", "hint: the bytes fit the layout of kind 7"}},
        {"as user information, in JSON, what was read",
         account,
         "8",
         {"--json", "--partial"},
         1,
         {"\"Name\": {\n    \"characters\": 9\n  }"}},
        // Without names the bytes fit the data-hub configuration's layout exactly.
        {"as a data-hub configuration",
         noNames,
         "0",
         {},
         0,
         {"  Appname: (9 characters)\n  Version: (9 characters)\n"}},
        {"as a data-hub configuration, in JSON",
         noNames,
         "0",
         {"--json"},
         0,
         {"\"Appname\": {\n    \"characters\": 9\n  }"}},
    };
    // Read as the length of the first group, the new password's first four units "neuG".
    const std::string asLength = std::to_string(0x0047'0075'0065'006EULL);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const tools_test::ToolRun run = Decode(c.bytes, c.options, c.kind);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
        for (const std::string& shown : c.shown) EXPECT_THAT(run.out + run.err, HasSubstr(shown));
        EXPECT_THAT(run.out + run.err, Not(HasSubstr("Geheim")));
        EXPECT_THAT(run.out + run.err, Not(HasSubstr(asLength)));
    }
}

// The JSON library's own parse errors quote the text they last read; encode says where only.
TEST_F(PasswordsTest, EncodeErrorsNameThePlaceButShowNoPasswordByte) {
    const std::string head = "{\"kind\": 7, \"Name\": \"jk\", \"Provider\": \"W\",\n";
    struct Case {
        const char* what;
        std::string description;
        const char* message;
    } const cases[] = {
        {"a raw control character",
         head + "\"OldPassword\": \"Geh\x01eim\", \"NewPassword\": \"\"}",
         "is not a JSON document: line 2, column 20, in $.OldPassword: a control character "
         "inside a text"},
        {"invalid UTF-8", head + "\"OldPassword\": \"\", \"NewPassword\": \"Geh\xC3(eim\"}",
         "is not a JSON document: line 2, column 39, in $.NewPassword: bytes that are not UTF-8"},
        {"a missing comma", head + "\"OldPassword\": \"Geheim\" \"NewPassword\": \"\"}",
         "is not a JSON document: line 2, column 25, in $.OldPassword: expected ',' or '}' after "
         "the member, got a text"},
        {"no closing quote", head + "\"OldPassword\": \"Geheim}",
         "is not a JSON document: line 2, column 24, in $.OldPassword: the input ended inside a "
         "text"},
        {"no quotes at all", head + "\"OldPassword\": Geheim, \"NewPassword\": \"\"}",
         "in $.OldPassword: expected a value, got a word"},
        {"a password that is a number", head + "\"OldPassword\": 7734, \"NewPassword\": \"\"}",
         "$.OldPassword: expected a text, got a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto file = scratch_ / "account.json";
        tools_test::WriteBytes(file, c.description);
        const tools_test::ToolRun run =
            tools_test::RunTool({"encode", "--kind", "7", file.string()}, scratch_);
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_THAT(run.err, HasSubstr(c.message));
        EXPECT_EQ(run.out, "");
        for (const char* secret : {"Geh", "eim", "7734"}) {
            EXPECT_THAT(run.err, Not(HasSubstr(secret)));
        }
    }
}

}  // namespace
