// The host guide's dlopen path, compiled on its own the way the guide says (its blocks in order
// after the public headers) and linked without the module, then run against the built module.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include <portway/Portway.h>

#include "support/Dlfcn.h"

#include "HostGuideDlopenSnippets.inc"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The guide's host unloads the module at the end. Under LeakSanitizer an unloaded library takes
// the roots of its never-deleted statics (the platform library's state) with it, and they would
// be reported as leaks; one extra reference that is never closed keeps the module mapped.
[[maybe_unused]] void* const kModulePin = dlopen(PORTWAY_MODULE_PATH, RTLD_NOW | RTLD_NODELETE);

std::vector<uint8_t> AsBytes(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

TEST(HostGuideDlopen, LoadPortwayGivesTheBaseObjectOrNothing) {
    void* handle = nullptr;
    IBaseObject* base = LoadPortway(PORTWAY_MODULE_PATH, handle);
    ASSERT_NE(base, nullptr);
    ASSERT_NE(handle, nullptr);
    EXPECT_TRUE(base->IsCompatible(PORTWAY_INTERFACE_VERSION));
    dlclose(handle);

    EXPECT_EQ(LoadPortway("/nonexistent/libPortway_10_0.so", handle), nullptr);
    EXPECT_EQ(handle, nullptr);
}

// The text conversion must keep astral characters as surrogate pairs on both sides, also with
// a 32-bit wchar_t, and must not trust malformed UTF-8.
TEST(HostGuideDlopen, TextConversionFollowsUtf16) {
    const std::wstring wide = {L'K', static_cast<wchar_t>(0xFC), static_cast<wchar_t>(0x7BA1),
                               static_cast<wchar_t>(0xD83C), static_cast<wchar_t>(0xDFED)};
    const std::string utf8 = "K\xC3\xBC\xE7\xAE\xA1\xF0\x9F\x8F\xAD";
    EXPECT_EQ(WideToUtf8(wide), utf8);
    EXPECT_EQ(Utf8ToWide(utf8), wide);
    EXPECT_EQ(WideToUtf8(std::wstring(1, static_cast<wchar_t>(0xD800))), "\xEF\xBF\xBD");
    struct Case {
        std::string utf8;
        std::wstring wide;
    } const malformed[] = {
        {"\xC0\xAF", L"\xFFFD\xFFFD"},  // overlong lead, stray continuation
        {"a\xE7\xAE", L"a\xFFFD"},      // cut sequence at the end
        {"\xE7\xAE"
         "b",
         L"\xFFFD"
         L"b"},                       // cut sequence, then a character
        {"\xED\xA0\x80", L"\xFFFD"},  // an encoded surrogate
        {"\xF5\x80\x80\x80", L"\xFFFD\xFFFD\xFFFD\xFFFD"},
    };
    for (const Case& c : malformed) EXPECT_EQ(Utf8ToWide(c.utf8), c.wide) << c.utf8;
}

TEST(HostGuideDlopen, GuidTextReversesTheFirstThreeFields) {
    const std::vector<uint8_t> bytes = {0xc7, 0x07, 0x99, 0x3d, 0x53, 0x76, 0x97, 0x40,
                                        0x97, 0x32, 0x84, 0x3b, 0xa3, 0x4b, 0x7f, 0x01};
    EXPECT_EQ(GuidText(bytes), "3d9907c7-7653-4097-9732-843ba34b7f01");
    EXPECT_EQ(GuidText({}), "(empty)");
}

// A whole loaded session: the converter reads the payload with its GUIDs as text, a refused
// payload is explained on the output through the serializer texts found by name.
TEST(HostGuideDlopen, LoadedHostReadsAPayloadAndHearsWhyOneIsRefused) {
    LoadedHostOutput output;
    LoadedRuntimeInformation info;
    bool refusedRead = true;
    const std::string payload =
        R"({"PackageVersion":1,"CreationTimestamp":"2024-02-29T12:34:56.1234567Z",)"
        R"("ConversationId":"","ClientId":"","Flags":0,"Content":{"Name":"Linie \u00e9 \ud83c\udfed",)"
        R"("RuntimeInstances":["3d9907c7-7653-4097-9732-843ba34b7f01",""],"Rsa":"",)"
        R"("VariablePermissions":[{"VariableName":"V","PermissionLevel":7}],)"
        R"("Archives":[{"Name":"A","Identifier":"i","Variables":[{"VariableName":"W",)"
        R"("AggregationType":2}],"BaseArchiveIdentifier":""}]}})";
    ASSERT_TRUE(RunLoadedPortway(PORTWAY_MODULE_PATH, output, [&](IBaseObject& base) {
        IConverterFactory& factory = base.GetConverterFactory();
        if (!ReadRuntimeInformationLoaded(factory, AsBytes(payload), info)) return false;
        LoadedRuntimeInformation ignored;
        refusedRead =
            ReadRuntimeInformationLoaded(factory, AsBytes(R"({"PackageVersion":1,"Cre)"), ignored);
        return true;
    }));
    EXPECT_EQ(info.name, "Linie \xC3\xA9 \xF0\x9F\x8F\xAD");
    EXPECT_THAT(info.instances, ElementsAre("3d9907c7-7653-4097-9732-843ba34b7f01", "(empty)"));
    EXPECT_FALSE(refusedRead);
    EXPECT_THAT(output.lines, Contains(HasSubstr("reached end of input stream while scanning")));
    EXPECT_THAT(output.lines.front(), HasSubstr("Initializing PWDLL"));
    EXPECT_THAT(output.lines.back(), HasSubstr("Terminated PWDLL"));
}

}  // namespace
