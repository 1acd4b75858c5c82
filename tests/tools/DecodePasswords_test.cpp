// The user account data (kind 7) carries an old and a new password: the tool shows only their
// lengths, whether the payload reads completely or not.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ToolProcess.h"
#include "WireBytes.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using tools_test::Count;
using tools_test::Wide;

// Writes hand-built account payloads to a file, runs the tool's decode command on them and
// searches what it prints for the passwords. Decode() needs the scratch folder that SetUp() makes,
// named after the running test, and TearDown() deletes it again. One test gives a whole record and
// expects exit code 0 with both lengths; the other gives records that end early and expects exit
// code 1 with the lengths read so far.
class DecodePasswordsTest : public ::testing::Test {
protected:
    void SetUp() override {
        scratch_ = tools_test::MakeScratch(
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    void TearDown() override { std::filesystem::remove_all(scratch_); }

    tools_test::ToolRun Decode(const std::string& bytes) {
        const auto file = scratch_ / "account.bin";
        tools_test::WriteBytes(file, bytes);
        return tools_test::RunTool({"decode", "--kind", "7", file.string()}, scratch_);
    }

    std::filesystem::path scratch_;
};

TEST_F(DecodePasswordsTest, PasswordsShowAsTheirLengthOnly) {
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

TEST_F(DecodePasswordsTest, PasswordsStayHiddenWhenTheReadFails) {
    // In the first case Count(8) announces eight units but only six bytes follow, enough for
    // three, so the old password is complete and the new one is not. A password cut short counts
    // as 0 characters.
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
        const tools_test::ToolRun run = Decode(c.bytes);
        EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
        EXPECT_THAT(run.out, HasSubstr(c.shown));
        EXPECT_THAT(run.err, HasSubstr("could not be read completely"));
        EXPECT_THAT(run.out + run.err, Not(HasSubstr("geheim1")));
        // The passwords in these cases all start with g, so a quoted text that starts with it
        // would be a password, whole or in part.
        EXPECT_THAT(run.out + run.err, Not(HasSubstr("\"g")));
    }
}

}  // namespace
