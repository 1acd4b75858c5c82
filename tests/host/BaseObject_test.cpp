/*
 * Checks how the one static CBaseObject starts and stops the platform library and what it reports
 * meanwhile. Create and Destroy get a WatchingOutput, which stores each text together with the
 * platform operations logged up to then, so the tests can assert the order between reports and
 * platform calls. The installed output outlives a single call, so the tests end with Destroy and
 * TearDown removes what is left. The remaining tests cover the traces of DllMain and the order of
 * the interface's virtual methods.
 */
#include "host/BaseObject.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HostFixture.h"
#include "converters/ConverterFactory.h"
#include "foundation/Diagnostics.h"
#include "host/EntryPoint.h"
#include "host/Globals.h"
#include "support/VtableSlot.h"

namespace {

// Compared literally with the file part of the reported location, which carries no file extension.
constexpr const char* kSource = "CVAbstractionLayer/Portway/private/BaseObject";
constexpr const wchar_t* kStartText = L"Initializing PWDLL of the CV Abstraction Layer";
constexpr const wchar_t* kStopText = L"Terminated PWDLL of the CV Abstraction Layer";

// Records each literal text with what the platform library had been asked when it arrived.
class WatchingOutput final : public BM::Diag::IDiagXOutput {
public:
    // Holds copies, so the checks can run after the reporting call has returned and its arguments
    // are gone.
    struct Text {
        std::string file;
        std::string function;
        unsigned line;
        uint32_t level;
        uint32_t id;
        std::wstring text;
        // The operations logged when the text arrived. An empty list means that the text came
        // before the first platform call.
        test::Strings platformCalls;
    };

    // What IsTextEnabled answers; a test sets it to false to refuse texts.
    bool textEnabled = true;
    // The levels asked for, recorded whether or not the answer was yes.
    std::vector<uint32_t> textQueries;
    std::vector<Text> texts;
    unsigned others = 0;  // deliveries through any other slot

    std::vector<std::wstring> Texts() const {
        std::vector<std::wstring> result;
        for (const Text& t : texts) result.push_back(t.text);
        return result;
    }

    // Says yes, so that a report sent through the wrong slot is delivered and counted in others
    // instead of vanishing unnoticed.
    bool IsMessageEnabled(uint32_t) override { return true; }
    void OutputMessage(const DiagLocation&, uint32_t, uint32_t, const std::wstring&) override {
        ++others;
    }
    bool IsTraceEnabled(uint32_t) override { return true; }
    void OutputTrace(const DiagLocation&, uint32_t, uint32_t, const std::wstring&) override {
        ++others;
    }
    bool IsTextEnabled(uint32_t level) override {
        textQueries.push_back(level);
        return textEnabled;
    }
    void OutputText(const DiagLocation& location, uint32_t level, uint32_t id,
                    const std::wstring& text) override {
        // The location is a tuple of file, function and line, in this order. The operations must
        // be read here, while the report is being delivered; later the list would include calls
        // that followed it.
        texts.push_back(Text{std::get<0>(location), std::get<1>(location), std::get<2>(location),
                             level, id, text, stratum::Operations()});
    }
};

class BaseObjectTest : public test::StandInTest {
protected:
    void TearDown() override {
        // Whatever a test left installed must not leak into the next one.
        while (BM::Diag::IDiagXOutput* installed = BM::Diag::GetInstalledOutputForTest()) {
            // Passes the pointer just read, because removing an output that is not the installed
            // one changes nothing and the loop would not end.
            BM::Diag::RemoveDiagnosticOutput(*installed);
        }
        test::StandInTest::TearDown();
    }

    // The shared static instance, not a fresh one, so its state carries over from test to test.
    CBaseObject& base_ = BaseObjectInstance();
};

TEST_F(BaseObjectTest, IsCompatibleOnlyWithTheExactVersionText) {
    const std::string version = PORTWAY_INTERFACE_VERSION;
    // The rows below rely on this form: substr(0, 7) is exactly one character short, and the last
    // character is a digit that can be changed.
    ASSERT_EQ(version.size(), 8u);
    ASSERT_EQ(version.find_first_not_of("0123456789"), std::string::npos);
    std::string otherDigit = version;
    // Changes the last digit only, with 9 wrapping to 0, so the length and the digits-only form
    // stay the same.
    otherDigit.back() = otherDigit.back() == '9' ? '0' : otherDigit.back() + 1;
    // The longer texts would pass a comparison of the first eight characters only, and the
    // seven-character one a comparison that stops at the end of the caller's text.
    struct Case {
        std::string text;
        bool compatible;
    } const cases[] = {
        {version, true},
        {version + "x", false},
        {version + " ", false},
        {version + "0", false},
        {version.substr(0, 7), false},
        {otherDigit, false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(base_.IsCompatible(c.text.c_str()), c.compatible);
    }
    // Tested apart from the table because a std::string cannot be built from null.
    EXPECT_FALSE(base_.IsCompatible(nullptr));
    EXPECT_TRUE(stratum::Calls().empty());
}

TEST_F(BaseObjectTest, VersionTextIsThePlatformsOwnPointer) {
    // Compares addresses, not characters, so a copy with equal text would fail.
    EXPECT_EQ(base_.GetVersionString(), ::GetVersionString());
    EXPECT_EQ(stratum::Buffers().handedOut, 0u);
}

TEST_F(BaseObjectTest, CreateReportsStartTextBeforeThePlatformSeesTheOutput) {
    WatchingOutput output;

    EXPECT_TRUE(base_.Create(output, 7, 0x1234));

    ASSERT_EQ(output.texts.size(), 1u);
    const WatchingOutput::Text& start = output.texts[0];
    EXPECT_EQ(start.file, kSource);
    EXPECT_EQ(start.function, "CBaseObject::Create");
    EXPECT_GT(start.line, 0u);
    EXPECT_EQ(start.level, 2u);
    EXPECT_EQ(start.id, 0u);
    EXPECT_EQ(start.text, kStartText);
    // No platform call had been made yet, so the output must be installed before
    // PrepareDiagnostics runs.
    EXPECT_TRUE(start.platformCalls.empty());
    EXPECT_EQ(output.others, 0u);
    EXPECT_EQ(stratum::Operations(), (test::Strings{"PrepareDiagnostics", "Initialize"}));
    EXPECT_EQ(stratum::DiagnosticOutputs(), std::vector<BM::Diag::IDiagXOutput*>{&output});
    EXPECT_EQ(stratum::Initializations(),
              (std::vector<std::pair<uint32_t, uintptr_t>>{{7, 0x1234}}));
    EXPECT_EQ(BM::Diag::GetInstalledOutputForTest(), &output);

    // Needed while output still exists: TearDown runs after this local is destroyed and would
    // otherwise find a dangling pointer installed.
    base_.Destroy(output);
}

TEST_F(BaseObjectTest, DestroyTerminatesThenReportsStopTextThenUninstalls) {
    WatchingOutput output;
    base_.Create(output, 0, 0);
    output.texts.clear();
    // Drops what Create logged, so that the list stored with the stop text holds nothing but
    // Terminate.
    stratum::ClearCalls();

    base_.Destroy(output);

    ASSERT_EQ(output.texts.size(), 1u);
    const WatchingOutput::Text& stop = output.texts[0];
    EXPECT_EQ(stop.file, kSource);
    EXPECT_EQ(stop.function, "CBaseObject::Destroy");
    EXPECT_EQ(stop.level, 2u);
    EXPECT_EQ(stop.text, kStopText);
    // Terminate was already logged when the text arrived. That the text arrived at all shows that
    // the output was still installed then.
    EXPECT_EQ(stop.platformCalls, test::Strings{"Terminate"});
    EXPECT_EQ(stratum::Operations(), test::Strings{"Terminate"});
    EXPECT_EQ(BM::Diag::GetInstalledOutputForTest(), nullptr);
}

TEST_F(BaseObjectTest, SecondCreateKeepsFirstOutputButHandsBothToThePlatform) {
    WatchingOutput a;
    WatchingOutput b;
    base_.Create(a, 5, 6);
    base_.Create(b, 7, 8);

    EXPECT_EQ(BM::Diag::GetInstalledOutputForTest(), &a);
    EXPECT_EQ(stratum::DiagnosticOutputs(), (std::vector<BM::Diag::IDiagXOutput*>{&a, &b}));
    EXPECT_EQ(stratum::Initializations(),
              (std::vector<std::pair<uint32_t, uintptr_t>>{{5, 6}, {7, 8}}));
    // Both start texts went to the installed output, none to the second one.
    EXPECT_EQ(a.Texts(), (std::vector<std::wstring>{kStartText, kStartText}));
    EXPECT_TRUE(b.texts.empty());

    base_.Destroy(b);  // not the installed one: A stays
    EXPECT_EQ(BM::Diag::GetInstalledOutputForTest(), &a);
    EXPECT_EQ(a.Texts().back(), kStopText);
    base_.Destroy(a);
    EXPECT_EQ(BM::Diag::GetInstalledOutputForTest(), nullptr);
}

TEST_F(BaseObjectTest, RefusedTextLevelReportsNothingButMakesEveryPlatformCall) {
    WatchingOutput output;
    output.textEnabled = false;
    stratum::SetResult(stratum::Result::Initialize, false);  // not looked at

    // True although Initialize was set to answer false.
    EXPECT_TRUE(base_.Create(output, 0, 0));
    base_.Destroy(output);

    EXPECT_TRUE(output.texts.empty());
    // Shows that the output was asked and refused, and not merely skipped.
    EXPECT_FALSE(output.textQueries.empty());
    for (const uint32_t level : output.textQueries) EXPECT_EQ(level, 2u);
    EXPECT_EQ(stratum::Operations(),
              (test::Strings{"PrepareDiagnostics", "Initialize", "Terminate"}));
}

TEST_F(BaseObjectTest, HandsOutTheStaticServices) {
    // The cast gives both pointers the interface type, so that the same subobject addresses are
    // compared.
    EXPECT_EQ(&base_.GetGlobals(), static_cast<IGlobals*>(&GlobalsInstance()));
    EXPECT_EQ(&base_.GetConverterFactory(),
              static_cast<IConverterFactory*>(&ConverterFactoryInstance()));
    EXPECT_EQ(&BaseObjectInstance(), &base_);
}

// At namespace scope because the observer is a plain function pointer and cannot capture a local
// vector.
std::vector<std::wstring> traced;
void RecordTrace(const wchar_t* text) {
    traced.emplace_back(text);
}

TEST(EntryPointTest, EveryReasonSucceedsAndOnlyTheFourKnownOnesTrace) {
    struct Case {
        uint32_t reason;
        const wchar_t* text;  // null: nothing traced
    } const cases[] = {
        {1, L"called DllMain for Portway DLL with ul_reason_for_call is DLL_PROCESS_ATTACH!\n"},
        {2, L"called DllMain for Portway DLL with ul_reason_for_call is DLL_THREAD_ATTACH!\n"},
        {3, L"called DllMain for Portway DLL with ul_reason_for_call is DLL_THREAD_DETACH!\n"},
        {0, L"called DllMain for Portway DLL with ul_reason_for_call is DLL_PROCESS_DETACH!\n"},
        {4, nullptr},
        {0xFFFFFFFFu, nullptr},
    };
    SetDebugTraceObserverForTest(RecordTrace);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        traced.clear();
        // The unknown reasons 4 and 0xFFFFFFFF succeed as well; they only leave no trace.
        EXPECT_EQ(DllMain(nullptr, c.reason, nullptr), 1);
        if (c.text != nullptr) {
            EXPECT_EQ(traced, std::vector<std::wstring>{c.text});
        } else {
            EXPECT_TRUE(traced.empty());
        }
    }
    // The observer is global, so it is taken out again. The loop uses EXPECT only, so a failed row
    // still gets here.
    SetDebugTraceObserverForTest(nullptr);
}

// Callers compiled against the interface find a method by its position in the vtable. Inserting or
// swapping virtual methods would send their calls to the wrong one, although everything still
// compiles.
TEST(BaseObjectSlotsTest, SlotOrderIsPinned) {
    EXPECT_EQ(test::InterfaceSlot(&IBaseObject::IsCompatible), 1);
    EXPECT_EQ(test::InterfaceSlot(&IBaseObject::GetVersionString), 2);
    EXPECT_EQ(test::InterfaceSlot(&IBaseObject::Create), 3);
    EXPECT_EQ(test::InterfaceSlot(&IBaseObject::Destroy), 4);
    EXPECT_EQ(test::InterfaceSlot(&IBaseObject::GetGlobals), 5);
    EXPECT_EQ(test::InterfaceSlot(&IBaseObject::GetConverterFactory), 6);
}

}  // namespace
