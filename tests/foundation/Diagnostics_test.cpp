/*
 * Pins down how a diagnostic report finds its outputs and its text. A report by id goes to the one
 * installed output, with the text looked up in the text sources, and to the output of each message
 * source whose range holds the id, with that source's own text. Each output is asked through a
 * predicate before it is given anything, and the recording output keeps questions and deliveries
 * apart, so a test can tell a refusal from never being asked. The installed output and the source
 * lists are global state, so the fixture clears them around each test.
 */
#include "foundation/Diagnostics.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/RecordingOutput.h"
#include "support/VtableSlot.h"

namespace {

using BM::Diag::IDiagXOutput;
using BM::Diag::MessageSource;
using test::RecordingOutput;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr uint32_t kLevel = BM::Diag::kErrorLevel;

// Texts for the ids 10..20: "text <id>", and a format at 15.
const wchar_t* const kTexts10To20[] = {
    L"text 10", L"text 11", L"text 12", L"text 13", L"text 14", L"value %u of [%ls]",
    L"text 16", L"text 17", L"text 18", L"text 19", L"text 20",
};
// Same ids as the table above but different words, so the delivered text shows which source
// supplied it. A text is found at id minus the first id of the range: 15 in a range from 10 is
// entry 5, the format.
const wchar_t* const kOtherTexts10To20[] = {
    L"other 10", L"other 11", L"other 12", L"other 13", L"other 14", L"other %u",
    L"other 16", L"other 17", L"other 18", L"other 19", L"other 20",
};

// The default line serves where the location does not matter; tests that follow the location
// through to the output pass a line of their own.
DiagLocation Here(unsigned line = 7) {
    return DiagLocation{"some/File", "CSome::Function", line};
}

class DiagnosticsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An output left installed by another test would make Install do nothing here. The
        // assertion fails such a test at once instead of letting it record into the wrong object.
        ASSERT_EQ(BM::Diag::GetInstalledOutputForTest(), nullptr);
        BM::Diag::ClearMessageSourcesForTest();
    }
    void TearDown() override {
        // The registry keeps the address of the output, so it has to be taken out before the
        // member is destroyed. For a test that never called Install this changes nothing, as
        // removing an output that is not installed is ignored.
        BM::Diag::RemoveDiagnosticOutput(installed_);
        BM::Diag::ClearMessageSourcesForTest();
    }
    // Kept out of SetUp so that a test can register sources, or send reports, while no output is
    // installed.
    void Install() { BM::Diag::InstallDiagnosticOutput(installed_); }

    RecordingOutput installed_;
};

// Callers compiled separately reach these functions by their position in the vtable. Reordering
// the declarations, or adding one in between, would make them call the wrong function without any
// compile error.
TEST(DiagXOutputTest, SlotOrderIsPinned) {
    EXPECT_EQ(test::VtableIndex(&IDiagXOutput::IsMessageEnabled), 0);
    EXPECT_EQ(test::VtableIndex(&IDiagXOutput::OutputMessage), 1);
    EXPECT_EQ(test::VtableIndex(&IDiagXOutput::IsTraceEnabled), 2);
    EXPECT_EQ(test::VtableIndex(&IDiagXOutput::OutputTrace), 3);
    EXPECT_EQ(test::VtableIndex(&IDiagXOutput::IsTextEnabled), 4);
    EXPECT_EQ(test::VtableIndex(&IDiagXOutput::OutputText), 5);
}

TEST_F(DiagnosticsTest, InstallKeepsTheFirstAndRemoveOnlyTheInstalledOne) {
    RecordingOutput a, b;
    BM::Diag::InstallDiagnosticOutput(a);
    // The second installation is ignored, and removing b, which never got in, must not push out a.
    // Once a is gone the place is free again.
    BM::Diag::InstallDiagnosticOutput(b);
    EXPECT_EQ(BM::Diag::GetInstalledOutputForTest(), &a);
    BM::Diag::RemoveDiagnosticOutput(b);
    EXPECT_EQ(BM::Diag::GetInstalledOutputForTest(), &a);
    BM::Diag::RemoveDiagnosticOutput(a);
    EXPECT_EQ(BM::Diag::GetInstalledOutputForTest(), nullptr);
    BM::Diag::InstallDiagnosticOutput(b);
    EXPECT_EQ(BM::Diag::GetInstalledOutputForTest(), &b);
    // b is a local, and TearDown removes only the fixture's output, so its address has to leave
    // the registry here.
    BM::Diag::RemoveDiagnosticOutput(b);
}

TEST_F(DiagnosticsTest, PredicatesAskTheInstalledOutputThenTheSourceOutputs) {
    EXPECT_FALSE(BM::Diag::IsMessageEnabled(kLevel));
    EXPECT_FALSE(BM::Diag::IsTextEnabled(kLevel));

    RecordingOutput first, second;
    // The first source output refuses, so a yes can only come from the walk going on to the
    // second.
    first.messageEnabled = first.textEnabled = false;
    BM::Diag::AddMessageSource(MessageSource{10, 20, kTexts10To20, &first});
    BM::Diag::AddMessageSource(MessageSource{10, 20, kOtherTexts10To20, &second});
    // A text source has no output of its own and never answers a predicate.
    BM::Diag::AddTextSource(MessageSource{10, 20, kTexts10To20, nullptr});
    installed_.messageEnabled = installed_.textEnabled = false;
    Install();

    // The level 5 differs from the one used elsewhere, which shows in the recorded questions that
    // the level is passed on unchanged.
    EXPECT_TRUE(BM::Diag::IsMessageEnabled(5));
    EXPECT_TRUE(BM::Diag::IsTextEnabled(kLevel));
    EXPECT_THAT(installed_.messageQueries, ElementsAre(5u));
    EXPECT_THAT(first.messageQueries, ElementsAre(5u));
    EXPECT_THAT(second.messageQueries, ElementsAre(5u));
    EXPECT_THAT(second.textQueries, ElementsAre(kLevel));

    // Now each output refuses, and the answer is no only after all of them were asked.
    second.messageEnabled = false;
    EXPECT_FALSE(BM::Diag::IsMessageEnabled(kLevel));

    // A yes from the installed output ends the walk.
    installed_.messageEnabled = true;
    // The earlier questions are dropped, so the empty list below speaks for the last call alone.
    first.Clear();
    EXPECT_TRUE(BM::Diag::IsMessageEnabled(kLevel));
    EXPECT_THAT(first.messageQueries, IsEmpty());
}

TEST_F(DiagnosticsTest, SourceOutputsGetTheIdsTheirRangeHoldsInclusively) {
    RecordingOutput own;
    BM::Diag::AddMessageSource(MessageSource{10, 20, kTexts10To20, &own});

    // The ids straddle both ends of the range: 9 and 21 lie just outside, 10 and 20 just inside,
    // and the last is the largest id there is.
    for (uint32_t id : {9u, 10u, 11u, 20u, 21u, 0xFFFFFFFFu}) {
        BM::Diag::ReportMessage(Here(), kLevel, id);
    }
    EXPECT_THAT(own.Ids(), ElementsAre(10u, 11u, 20u));
    EXPECT_THAT(own.Texts(), ElementsAre(L"text 10", L"text 11", L"text 20"));
    // The predicate is asked before the range: every non-zero id asks once.
    EXPECT_EQ(own.messageQueries.size(), 6u);

    const RecordingOutput::Call& call = own.calls.front();
    EXPECT_EQ(call.slot, RecordingOutput::Slot::kMessage);
    EXPECT_EQ(call.level, kLevel);
    EXPECT_EQ(call.file, "some/File");
    EXPECT_EQ(call.function, "CSome::Function");
    EXPECT_EQ(call.line, 7u);
}

TEST_F(DiagnosticsTest, IdZeroIsNeverDeliveredNorAsked) {
    RecordingOutput own;
    // The range deliberately starts at 0, so that only the rule for id zero, and not a missing
    // range, can keep the report back.
    BM::Diag::AddMessageSource(MessageSource{0, 20, kTexts10To20, &own});
    BM::Diag::AddTextSource(MessageSource{0, 20, kTexts10To20, nullptr});
    Install();

    BM::Diag::ReportMessage(Here(), kLevel, 0);
    BM::Diag::ReportMessageArgs(Here(), kLevel, 0, 1u, L"x");

    EXPECT_THAT(own.calls, IsEmpty());
    EXPECT_THAT(own.messageQueries, IsEmpty());
    EXPECT_THAT(installed_.calls, IsEmpty());
    EXPECT_THAT(installed_.messageQueries, IsEmpty());
}

TEST_F(DiagnosticsTest, InstalledOutputGetsTheTextOfTheFirstTextSourceHoldingTheId) {
    const wchar_t* const narrow[] = {L"narrow 12", L"narrow 13"};
    // Registration order decides, not the tightness of the range: the narrow source wins for 12
    // and 13 because it was added first. For 10 it is passed over and the next source supplies
    // entry 0. The third source never gets a turn, since the second covers the same ids.
    BM::Diag::AddTextSource(MessageSource{12, 13, narrow, nullptr});
    BM::Diag::AddTextSource(MessageSource{10, 20, kTexts10To20, nullptr});
    BM::Diag::AddTextSource(MessageSource{10, 20, kOtherTexts10To20, nullptr});
    Install();

    for (uint32_t id : {9u, 10u, 12u, 13u, 14u, 20u, 21u}) {
        BM::Diag::ReportMessage(Here(), kLevel, id);
    }
    EXPECT_THAT(installed_.Ids(), ElementsAre(10u, 12u, 13u, 14u, 20u));
    EXPECT_THAT(installed_.Texts(),
                ElementsAre(L"text 10", L"narrow 12", L"narrow 13", L"text 14", L"text 20"));
}

TEST_F(DiagnosticsTest, AHoleInTheFirstTextSourceHoldingTheIdIsNotFilledByALaterOne) {
    // The first source whose range holds the id decides, also when it has no text for it.
    const wchar_t* const holes[] = {L"first 10", nullptr, L"first %u"};
    BM::Diag::AddTextSource(MessageSource{10, 12, holes, nullptr});
    BM::Diag::AddTextSource(MessageSource{10, 20, kOtherTexts10To20, nullptr});
    Install();

    BM::Diag::ReportMessage(Here(), kLevel, 11);
    BM::Diag::ReportMessageArgs(Here(), kLevel, 11, 5u);
    EXPECT_THAT(installed_.calls, IsEmpty());
    // The output is asked before the text is looked up, so both reports leave a question behind
    // although neither delivers anything.
    EXPECT_THAT(installed_.messageQueries, ElementsAre(kLevel, kLevel));

    BM::Diag::ReportMessage(Here(), kLevel, 10);
    BM::Diag::ReportMessageArgs(Here(), kLevel, 12, 5u);
    BM::Diag::ReportMessageArgs(Here(), kLevel, 15, 5u);  // beyond the first range
    EXPECT_THAT(installed_.Texts(), ElementsAre(L"first 10", L"first 5", L"other 5"));
}

TEST_F(DiagnosticsTest, ReportsReachEveryWillingOutputInOrder) {
    // The refusing output is registered first, so this also shows that a refusal does not stop the
    // walk for those behind it.
    RecordingOutput willing, refusing;
    refusing.messageEnabled = false;
    BM::Diag::AddMessageSource(MessageSource{10, 20, kTexts10To20, &refusing});
    BM::Diag::AddMessageSource(MessageSource{10, 20, kOtherTexts10To20, &willing});
    BM::Diag::AddTextSource(MessageSource{10, 20, kTexts10To20, nullptr});
    Install();

    // Each delivery formats from the first argument again.
    BM::Diag::ReportMessageArgs(Here(3), kLevel, 15, 42u, L"name");
    EXPECT_THAT(refusing.calls, IsEmpty());
    EXPECT_THAT(willing.Texts(), ElementsAre(L"other 42"));
    // The two sources use different numbers of the same arguments: "other %u" takes only 42, this
    // one takes 42 and the name. Both come out right only if neither delivery uses up the
    // arguments for the other.
    EXPECT_THAT(installed_.Texts(), ElementsAre(L"value 42 of [name]"));
    EXPECT_EQ(installed_.calls[0].line, 3u);

    // Without arguments the text is delivered as it stands.
    BM::Diag::ReportMessage(Here(), kLevel, 15);
    EXPECT_EQ(installed_.calls.back().text, L"value %u of [%ls]");

    installed_.Clear();
    installed_.messageEnabled = false;
    BM::Diag::ReportMessage(Here(), kLevel, 12);
    EXPECT_THAT(installed_.calls, IsEmpty());
    // Three calls: id 15 with arguments, id 15 without, and id 12, which the installed output had
    // refused. Its refusal has no effect on the source outputs.
    EXPECT_EQ(willing.calls.size(), 3u);
}

TEST_F(DiagnosticsTest, WithoutAnySourceNothingIsDelivered) {
    Install();
    BM::Diag::ReportMessageArgs(Here(), kLevel, 3, L"type", L"item");
    EXPECT_THAT(installed_.calls, IsEmpty());
    // It was still asked: reports by id reach the installed output's predicate.
    EXPECT_THAT(installed_.messageQueries, ElementsAre(kLevel));
}

TEST_F(DiagnosticsTest, MissingTextsDeliverNothing) {
    const wchar_t* const holes[] = {L"only 10", nullptr};
    RecordingOutput own;
    BM::Diag::AddMessageSource(MessageSource{10, 11, holes, &own});
    // A source may have no table at all; its range still holds the id, and it is treated like a
    // source with a missing entry. It shares the output with the source above, which is why "only
    // 10" must arrive once and not twice.
    BM::Diag::AddMessageSource(MessageSource{10, 11, nullptr, &own});
    BM::Diag::AddTextSource(MessageSource{10, 11, holes, nullptr});
    Install();

    BM::Diag::ReportMessage(Here(), kLevel, 11);
    // With no arguments given, the formatting call delivers a text without placeholders unchanged.
    BM::Diag::ReportMessageArgs(Here(), kLevel, 10);
    EXPECT_THAT(own.Texts(), ElementsAre(L"only 10"));
    EXPECT_THAT(installed_.Texts(), ElementsAre(L"only 10"));
}

TEST_F(DiagnosticsTest, RemovingASourceTakesItFromEitherList) {
    RecordingOutput own;
    const MessageSource withOutput{10, 20, kOtherTexts10To20, &own};
    const MessageSource forInstalled{10, 20, kTexts10To20, nullptr};
    BM::Diag::AddMessageSource(withOutput);
    BM::Diag::AddTextSource(forInstalled);
    Install();

    // One function removes from both lists. This source was added as a text source, so the
    // installed output loses its text for the id while the source with its own output goes on
    // receiving.
    BM::Diag::RemoveMessageSource(forInstalled);
    BM::Diag::ReportMessage(Here(), kLevel, 10);
    EXPECT_THAT(installed_.calls, IsEmpty());
    EXPECT_EQ(own.calls.size(), 1u);

    BM::Diag::RemoveMessageSource(withOutput);
    BM::Diag::ReportMessage(Here(), kLevel, 10);
    EXPECT_EQ(own.calls.size(), 1u);
}

TEST_F(DiagnosticsTest, LiteralTextsGoOnlyToTheInstalledOutput) {
    RecordingOutput own;
    // A literal text is delivered with id 0, and this range holds 0. If literal texts were routed
    // by id, this output would see them.
    BM::Diag::AddMessageSource(MessageSource{0, 20, kTexts10To20, &own});

    BM::Diag::ReportText(Here(), kLevel, L"before install");
    EXPECT_THAT(own.calls, IsEmpty());
    EXPECT_THAT(own.textQueries, IsEmpty());

    Install();
    BM::Diag::ReportText(Here(11), kLevel, L"Initializing");
    // Exactly one call: the text reported before installation was dropped, not stored for later
    // delivery.
    ASSERT_EQ(installed_.calls.size(), 1u);
    const RecordingOutput::Call& call = installed_.calls[0];
    EXPECT_EQ(call.slot, RecordingOutput::Slot::kText);
    EXPECT_EQ(call.id, 0u);
    EXPECT_EQ(call.level, kLevel);
    EXPECT_EQ(call.line, 11u);
    EXPECT_EQ(call.text, L"Initializing");
    EXPECT_THAT(own.calls, IsEmpty());

    // Empty and null texts do not even ask.
    installed_.Clear();
    BM::Diag::ReportText(Here(), kLevel, L"");
    BM::Diag::ReportText(Here(), kLevel, nullptr);
    EXPECT_THAT(installed_.textQueries, IsEmpty());

    installed_.textEnabled = false;
    BM::Diag::ReportText(Here(), kLevel, L"refused");
    EXPECT_THAT(installed_.textQueries, ElementsAre(kLevel));
    EXPECT_THAT(installed_.calls, IsEmpty());
}

TEST_F(DiagnosticsTest, AnOutputMayRegisterASourceWhileItIsCalled) {
    // The walk must survive the list growing under it.
    static const wchar_t* const kOne[] = {L"one"};
    // A local class may use static locals but not automatic ones, which is why the text table it
    // registers is static.
    class Growing final : public IDiagXOutput {
    public:
        int delivered = 0;
        bool IsMessageEnabled(uint32_t) override { return true; }
        void OutputMessage(const DiagLocation&, uint32_t, uint32_t, const std::wstring&) override {
            ++delivered;
            // Enough additions to make a growing array move its elements, so a reference or
            // iterator held by the walk across this call would be left dangling.
            for (int i = 0; i < 64; ++i) BM::Diag::AddMessageSource(MessageSource{1, 1, kOne});
        }
        bool IsTraceEnabled(uint32_t) override { return false; }
        void OutputTrace(const DiagLocation&, uint32_t, uint32_t, const std::wstring&) override {}
        bool IsTextEnabled(uint32_t) override { return false; }
        void OutputText(const DiagLocation&, uint32_t, uint32_t, const std::wstring&) override {}
    } growing;
    BM::Diag::AddMessageSource(MessageSource{1, 1, kOne, &growing});
    BM::Diag::AddTextSource(MessageSource{1, 1, kOne});
    Install();
    BM::Diag::ReportMessage(Here(), kLevel, 1);
    // The sources added during the call have no output of their own, so the count stays at one
    // whether or not the walk reaches them.
    EXPECT_EQ(growing.delivered, 1);
    EXPECT_THAT(installed_.Texts(), ElementsAre(L"one"));
}

}  // namespace
