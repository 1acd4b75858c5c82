// The host guide's code, compiled the way the guide says (one file, its blocks in order, after
// the public headers) and run as a linked host against the stand-in platform library.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include <portway/Portway.h>

#include "support/Dlfcn.h"

#include "HostGuideSnippets.inc"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// Parse reports nothing on malformed text and leaves the GUID empty, so a mistyped literal would
// surface here only as a failed comparison later.
BM::CGuid GuidOf(const wchar_t* text) {
    BM::CGuid guid;
    guid.Parse(text);
    return guid;
}

// Bytes are copied one for one with no decoding, so text and offsets in the string match those in
// the payload, and AsBytes gives the same bytes back.
std::string AsText(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

std::vector<uint8_t> AsBytes(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

// The session of the guide against the stand-in's built-in scenario, checked for what each
// reader delivered, and the start and stop texts on the output.
TEST(HostGuide, WholeSessionReadsProvidersPayloadsAndUserData) {
    HostOutput output;
    std::vector<Provider> providers;
    std::vector<RuntimeInformation> payloads;
    UserInformation user;
    // The lambda stops at the first step that fails: && skips the later readers, so none of them
    // runs on a handler that is null or has no session.
    ASSERT_TRUE(RunPortway(output, [&](IBaseObject& base) {
        if (!WholeSession(base)) return false;
        // The handler is owned by the lambda, so it is destroyed before control goes back to
        // RunPortway and its shutdown.
        std::unique_ptr<IHandler> handler = base.GetGlobals().CreateHandler(1);
        return handler && handler->CreateDHSession(DhSessionArgs{}) &&
               ReadProviders(*handler, 2, providers) &&
               PollRuntimeInformation(*handler, "any/topic", payloads) &&
               ReadUserInformation(*handler, IdsSessionArgs{}, {1, 2, 3}, user);
    }));

    // Sizes are asserted rather than expected because the lines below index into the vectors; a
    // short result has to end the test before that.
    ASSERT_EQ(providers.size(), 3u);
    EXPECT_EQ(providers[0].type, L"ProcessRuntime");
    EXPECT_EQ(providers[0].instance, L"rt-0001");
    EXPECT_TRUE(providers[0].online);
    EXPECT_FALSE(providers[2].online);

    ASSERT_EQ(payloads.size(), 4u);
    const RuntimeInformation& first = payloads[0];
    EXPECT_EQ(first.name, L"Projekt Presswerk S\u00fcd");
    ASSERT_EQ(first.instances.size(), 2u);
    EXPECT_EQ(first.instances[0].ToString(), L"3d9907c7-7653-4097-9732-843ba34b7f01");
    ASSERT_EQ(first.permissions.size(), 3u);
    EXPECT_EQ(first.permissions[1].name, L"Halle_10.Presse160.Kraft");
    EXPECT_EQ(first.permissions[1].value, 3u);
    ASSERT_EQ(first.archives.size(), 1u);
    EXPECT_EQ(first.archives[0].name, L"AlarmArchiv");
    ASSERT_EQ(first.archives[0].variables.size(), 2u);
    EXPECT_EQ(first.archives[0].variables[1].value, 4u);
    EXPECT_EQ(first.archives[0].base, L"92f92117-5c23-4473-bb54-a8bbb08595f2");

    EXPECT_EQ(user.account, L"jkowalski");
    EXPECT_EQ(user.groups.size(), 3u);
    EXPECT_TRUE(user.resetPasswordOnLogin);

    // ElementsAre demands exactly these two lines in this order, so an error text written at any
    // point of the session fails the test as well.
    EXPECT_THAT(output.lines,
                ElementsAre(HasSubstr("Initializing PWDLL"), HasSubstr("Terminated PWDLL")));
}

// Written with the guide's writer, read back with its reader. The envelope writer leaves out
// "CreationTimestamp", which the reader requires: the guide says so, and this keeps it true.
TEST(HostGuide, RuntimeInformationRoundTripsOnceTheTimestampIsAdded) {
    HostOutput output;
    // The braces fill the members by position, so reordering the members of the structures would
    // change what is written. The second archive has no variables and names the first one's "a1"
    // as its base.
    const RuntimeInformation written{
        L"Linie \u00e9",
        L"<RSAKeyValue/>",
        {GuidOf(L"0123abcd-4567-89ef-0123-456789abcdef"),
         GuidOf(L"ffffffff-0000-1111-2222-333344445555")},
        {{L"Tank.Level", 3}},
        {{L"Hourly", L"a1", L"", {{L"Tank.Level", 2}, {L"Tank.Flow", 7}}},
         {L"Empty", L"a2", L"a1", {}}}};
    std::vector<uint8_t> bytes;
    RuntimeInformation read;
    // Both flags start at the opposite of the expected outcome, so a lambda that leaves before
    // setting them cannot pass.
    bool readAsWritten = true;
    bool readWithTimestamp = false;
    ASSERT_TRUE(RunPortway(output, [&](IBaseObject& base) {
        IConverterFactory& factory = base.GetConverterFactory();
        bytes = WriteRuntimeInformation(factory, written);
        // The refused read gets its own target, since it may leave partial data behind that must
        // not mix with the later, complete read.
        RuntimeInformation ignored;
        readAsWritten = ReadRuntimeInformationBytes(factory, bytes, ignored);
        std::string text = AsText(bytes);
        // The insertion point is found by text, so the version has to be the first member. The
        // prefix is 20 characters long and ends in a comma; the new member goes in at offset 20
        // and brings its own comma, which keeps the JSON well formed.
        const std::string first = R"({"PackageVersion":1,)";
        if (text.rfind(first, 0) != 0) return false;
        text.insert(first.size(), R"("CreationTimestamp":"2024-02-29T12:34:56.1234567Z",)");
        const std::vector<uint8_t> complete = AsBytes(text);
        readWithTimestamp = ReadRuntimeInformationBytes(factory, complete, read);
        return true;
    }));

    const std::string text = AsText(bytes);
    // The expected text ends before the accented letter, so this check does not depend on how that
    // letter is encoded.
    EXPECT_THAT(text, HasSubstr(R"("Content":{"Name":"Linie )"));
    EXPECT_THAT(text, HasSubstr(R"("RuntimeInstances":["0123abcd-4567-89ef-0123-456789abcdef",)"));
    EXPECT_THAT(text, Not(HasSubstr("CreationTimestamp")));
    EXPECT_FALSE(readAsWritten);
    EXPECT_THAT(output.lines, Contains(HasSubstr("CJsonInputStream::Read [3]")));

    ASSERT_TRUE(readWithTimestamp);
    EXPECT_EQ(read.name, written.name);
    EXPECT_EQ(read.rsa, written.rsa);
    ASSERT_EQ(read.instances.size(), 2u);
    EXPECT_TRUE(read.instances[1] == written.instances[1]);
    ASSERT_EQ(read.permissions.size(), 1u);
    EXPECT_EQ(read.permissions[0].name, L"Tank.Level");
    ASSERT_EQ(read.archives.size(), 2u);
    EXPECT_EQ(read.archives[1].base, L"a1");
    ASSERT_EQ(read.archives[0].variables.size(), 2u);
    EXPECT_EQ(read.archives[0].variables[1].name, L"Tank.Flow");
    EXPECT_EQ(read.archives[0].variables[1].value, 7u);
}

// A refused payload: false, what was read before stays, and the registered serializer texts
// tell the output why.
TEST(HostGuide, RefusedPayloadIsExplainedOnTheOutput) {
    HostOutput output;
    RuntimeInformation info;
    bool read = true;
    ASSERT_TRUE(RunPortway(output, [&](IBaseObject& base) {
        // The text breaks off inside a member name: the quote before Cre is opened and never
        // closed, which is what the scanner reports.
        const std::vector<uint8_t> truncated = AsBytes(R"({"PackageVersion":1,"Cre)");
        read = ReadRuntimeInformationBytes(base.GetConverterFactory(), truncated, info);
        return true;
    }));
    EXPECT_FALSE(read);
    EXPECT_THAT(output.lines,
                Contains("CJsonScanner::GetString [14] reached end of input stream while scanning "
                         "a string"));
}

// Each string is an eight-byte count, low byte first, then two bytes per character and no
// terminator. The count is in characters, not bytes: "ab" has count 2 and takes 4 bytes of text,
// while an empty string is the count alone. The four together come to 12 + 8 + 10 + 10 = 40 bytes.
TEST(HostGuide, UserAccountIsFourLengthPrefixedWideStrings) {
    std::vector<uint8_t> bytes =
        WriteUserAccount(GetBaseObject()->GetConverterFactory(), L"ab", L"", L"\u00e9", L"x");
    const std::vector<uint8_t> expected = {2, 0, 0, 0, 0, 0, 0, 0, 'a',  0, 'b', 0,  // Name
                                           0, 0, 0, 0, 0, 0, 0, 0,                   // Provider
                                           1, 0, 0, 0, 0, 0, 0, 0, 0xe9, 0,          // OldPassword
                                           1, 0, 0, 0, 0, 0, 0, 0, 'x',  0};         // NewPassword
    EXPECT_EQ(bytes, expected);
}

}  // namespace
