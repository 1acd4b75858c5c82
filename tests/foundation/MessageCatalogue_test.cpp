/*
 * Checks the way from a numeric message id to the text a listener receives. A translator turns an
 * id of its range into a wide format string. A channel asks each listener whether it wants errors,
 * fills the format from the Report arguments and hands the text over. RecordingListener sits at
 * the receiving end and keeps the deliveries, so the tests compare stored results after the calls.
 * The process-wide channels outlive a test, so a listener attached to one has to be detached
 * again. The last tests tie the serializer's own codes to the same texts.
 */
#include "foundation/MessageCatalogue.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/DiagnosticChannel.h"
#include "foundation/SerializerCodes.h"
#include "foundation/SerializerMessages.h"
#include "support/RecordingOutput.h"
#include "support/VtableSlot.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A channel listener that records its deliveries; it may bring a translator of its own.
class RecordingListener final : public BM::IDiagnostic {
public:
    // Holds copies of the strings, so a delivery can still be read after the Report call that
    // passed the pointers has returned.
    struct Delivery {
        std::string file;
        std::string function;
        unsigned line;
        unsigned id;
        std::wstring text;
    };

    bool enabled = true;
    BM::ITranslator* translator = nullptr;
    // Counts how often a channel asks for permission, which shows that a refusing listener was
    // consulted and not just skipped.
    int predicateCalls = 0;
    std::vector<Delivery> deliveries;

    bool IsErrorEnabled() override {
        ++predicateCalls;
        return enabled;
    }
    void OutputError(const char* file, const char* function, unsigned line, unsigned id,
                     const wchar_t* text) override {
        deliveries.push_back(Delivery{file, function, line, id, text});
    }
    // The other levels say yes on purpose: a report routed to the wrong level then reaches an
    // Output function that fails the test, instead of being filtered out unseen.
    bool IsWarningEnabled() override { return true; }
    void OutputWarning(const char*, const char*, unsigned, unsigned, const wchar_t*) override {
        ADD_FAILURE() << "the module never warns";
    }
    bool IsInfoEnabled() override { return true; }
    void OutputInfo(const char*, const char*, unsigned, unsigned, const wchar_t*) override {
        ADD_FAILURE();
    }
    bool IsTraceEnabled() override { return true; }
    void OutputTrace(const char*, const char*, unsigned, unsigned, const wchar_t*) override {
        ADD_FAILURE();
    }
    bool IsDebugEnabled() override { return true; }
    void OutputDebug(const char*, const char*, unsigned, unsigned, const wchar_t*) override {
        ADD_FAILURE();
    }
    // With the null default the channel falls back on its own translator; a non-null one takes its
    // place for this listener alone.
    BM::ITranslator* GetTranslator() override { return translator; }

    std::vector<std::wstring> Texts() const {
        std::vector<std::wstring> texts;
        for (const Delivery& d : deliveries) texts.push_back(d.text);
        return texts;
    }
};

// Detaches on scope exit, so that a failing test leaves the shared channels clean.
class ScopedListener {
public:
    // Keeps references only, so the channel and the listener must both outlive this object.
    ScopedListener(BM::CDiagnostic& channel, RecordingListener& listener)
        : channel_(channel), listener_(listener) {
        channel_.AttachListener(listener_);
    }
    ~ScopedListener() { channel_.DetachListener(listener_); }

private:
    BM::CDiagnostic& channel_;
    RecordingListener& listener_;
};

// Ignores the id and gives the same text for any of them, so its listener gets a delivery even for
// ids the channel's own translator does not know.
class FixedTranslator final : public BM::ITranslator {
public:
    explicit FixedTranslator(std::wstring text) : text_(std::move(text)) {}
    std::wstring Translate(uint32_t) const override { return text_; }

private:
    std::wstring text_;
};

TEST(MessageCatalogueTest, SlotOrdersArePinned) {
    EXPECT_EQ(test::VtableIndex(&BM::ITranslator::Translate), 0);

    // The expected slots run from 1 to 11 without a gap, so a virtual function inserted, removed
    // or moved within the interface shifts a number and fails here.
    EXPECT_EQ(test::InterfaceSlot(&BM::IDiagnostic::IsErrorEnabled), 1);
    EXPECT_EQ(test::InterfaceSlot(&BM::IDiagnostic::OutputError), 2);
    EXPECT_EQ(test::InterfaceSlot(&BM::IDiagnostic::IsWarningEnabled), 3);
    EXPECT_EQ(test::InterfaceSlot(&BM::IDiagnostic::OutputWarning), 4);
    EXPECT_EQ(test::InterfaceSlot(&BM::IDiagnostic::IsInfoEnabled), 5);
    EXPECT_EQ(test::InterfaceSlot(&BM::IDiagnostic::OutputInfo), 6);
    EXPECT_EQ(test::InterfaceSlot(&BM::IDiagnostic::IsTraceEnabled), 7);
    EXPECT_EQ(test::InterfaceSlot(&BM::IDiagnostic::OutputTrace), 8);
    EXPECT_EQ(test::InterfaceSlot(&BM::IDiagnostic::IsDebugEnabled), 9);
    EXPECT_EQ(test::InterfaceSlot(&BM::IDiagnostic::OutputDebug), 10);
    EXPECT_EQ(test::InterfaceSlot(&BM::IDiagnostic::GetTranslator), 11);
}

TEST(MessageCatalogueTest, TranslatorsServeExactlyTheirRange) {
    const BM::ITranslator& a = CBmMdgTranslator::Instance();
    const BM::ITranslator& b = NativeBasics::CBmMdgTranslator::Instance();
    const BM::ITranslator& none = CDefaultTranslator::Instance();
    struct Row {
        const BM::ITranslator& translator;
        const char* name;
        uint32_t id;
        bool hasText;
    };
    // The rows sit on both sides of each bound: 4095 and 4096, 4127 and 4128 for the first range,
    // 5119 and 5120, 5150 and 5151 for the second. Each translator is also asked for an id of the
    // other's range.
    const Row rows[] = {
        {a, "A", 4096, true},
        {a, "A", 4127, true},
        {a, "A", 4095, false},
        {a, "A", 4128, false},
        {a, "A", 0, false},
        {a, "A", 5120, false},
        {a, "A", 0xFFFFFFFF, false},
        {b, "B", 5120, true},
        {b, "B", 5150, true},
        {b, "B", 5119, false},
        {b, "B", 5151, false},
        {b, "B", 4096, false},
        {b, "B", 0, false},
        {none, "default", 4096, false},
        {none, "default", 5120, false},
        {none, "default", 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.name) + " " + std::to_string(row.id));
        // An unknown id yields an empty string, not an error, so emptiness is the only sign to
        // test.
        EXPECT_EQ(!row.translator.Translate(row.id).empty(), row.hasText);
    }
    // Every id of both ranges has its own text, and the catalogue lookup agrees.
    std::vector<std::wstring> seen;
    // The step jumps from 4127 straight to 5120, over the gap between the ranges, so the loop
    // visits 32 + 31 = 63 ids.
    for (uint32_t id = 4096; id <= 5150; id = id == 4127 ? 5120 : id + 1) {
        SCOPED_TRACE(id);
        const std::wstring text = id < 5000 ? a.Translate(id) : b.Translate(id);
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text, BM::Catalogue::Text(id));
        // Searched before the text is added, so any hit is an earlier id with the same wording.
        EXPECT_EQ(std::count(seen.begin(), seen.end(), text), 0);
        seen.push_back(text);
    }
    EXPECT_EQ(seen.size(), 32u + 31u);
    // The catalogue marks an unknown id with a null pointer, where a translator returns an empty
    // string.
    EXPECT_EQ(BM::Catalogue::Text(4128), nullptr);
    EXPECT_EQ(BM::Catalogue::Text(5119), nullptr);
}

TEST(MessageCatalogueTest, TextsKeepTheirExactWording) {
    const BM::ITranslator& a = CBmMdgTranslator::Instance();
    const BM::ITranslator& b = NativeBasics::CBmMdgTranslator::Instance();
    struct Row {
        uint32_t id;
        const wchar_t* text;
    };
    // The conversion specifiers matter as much as the words: %hs reads a narrow string, %ls a wide
    // one, %u an unsigned and %lf a double. Changing one here means changing the arguments at the
    // places that report the id.
    const Row rows[] = {
        {4096, L"UTF16 to UTF8 conversion failure - cause: %hs ([%ls] - %ls)"},
        {4097, L"UTF8 to UTF16 conversion failure - cause: %hs ([%hs] - %ls)"},
        {4098, L"[%c] is not a valid character following a value in an array"},
        {4108, L"reached end of input stream while scanning a string"},
        {4116, L"[%ls] does not specifiy a known object in the current JSON level"},
        {4117, L"[%ls] does not specifiy a known array in the current JSON level"},
        {4122,
         L"The execution of the openSSL function [%hs] terminated with an error. openSSL error "
         L"message: %hs"},
        {4127, L"Crypt function exit with result: %hs"},
        {5120, L"Empty container is not allowed for property [%ls]"},
        {5122, L"The container of property [%ls] has too much elements (maximum count: %u)"},
        {5126,
         L"The %u. string in the container of property [%ls] is too %ls (%ls length: %u "
         L"characters)"},
        {5130, L"Value [%lf] of property [%ls] is out of range (valid range: %lf to %lf)"},
        {5139,
         L"Topic [%hs] is invalid - placeholder '+' must either be the last item in the topic "
         L"string or followed by a node separator"},
        {5150, L"Creating a payload for topic [%hs] failed"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        // 5000 lies in the gap between the two ranges, so it picks the right translator for each
        // row.
        EXPECT_EQ((row.id < 5000 ? a : b).Translate(row.id), row.text);
    }
}

TEST(DiagnosticChannelTest, WithoutListenersNothingIsWantedOrDelivered) {
    BM::CDiagnostic channel(CBmMdgTranslator::Instance());
    EXPECT_FALSE(channel.IsEnabled());
    channel.Report("f", "g", 1, 4112, 'x');  // nobody to deliver to, nothing to crash on

    BM::CDefaultDiagnosticOutput& null = BM::CDefaultDiagnosticOutput::Instance();
    // The default output may be attached like any listener, yet the channel still counts as having
    // nobody who wants errors.
    channel.AttachListener(null);
    EXPECT_FALSE(channel.IsEnabled());
    EXPECT_EQ(null.GetTranslator(), nullptr);
    channel.Report("f", "g", 1, 4112, 'x');
}

TEST(DiagnosticChannelTest, ReportTranslatesFormatsAndDeliversToWillingListeners) {
    BM::CDiagnostic channel(CBmMdgTranslator::Instance());
    // One listener refuses, one takes the channel's text and one brings its own translator, so a
    // single Report shows all three treatments.
    RecordingListener refusing, willing, own;
    refusing.enabled = false;
    FixedTranslator mine(L"mine: %c");
    own.translator = &mine;
    channel.AttachListener(refusing);
    channel.AttachListener(willing);
    channel.AttachListener(own);

    // One willing listener is enough, even though the refusing one was attached first.
    EXPECT_TRUE(channel.IsEnabled());
    channel.Report("some/File", "CSome::Function", 42, 4113, 'q');

    EXPECT_THAT(refusing.deliveries, IsEmpty());
    ASSERT_EQ(willing.deliveries.size(), 1u);
    const RecordingListener::Delivery& d = willing.deliveries[0];
    EXPECT_EQ(d.file, "some/File");
    EXPECT_EQ(d.function, "CSome::Function");
    EXPECT_EQ(d.line, 42u);
    EXPECT_EQ(d.id, 4113u);
    EXPECT_EQ(d.text, L"reached end of input string while awaiting character [q]");
    // Its own translator takes precedence, and the arguments are read again from the start.
    EXPECT_THAT(own.Texts(), ElementsAre(L"mine: q"));

    // Outside the translator's range the text is empty: no delivery for that listener.
    channel.Report("f", "g", 1, 5133, 'p');
    // 5133 lies outside 4096 to 4127, so the count stays at one here, while the fixed translator
    // still supplies a text to its own listener.
    EXPECT_EQ(willing.deliveries.size(), 1u);
    EXPECT_THAT(own.Texts(), ElementsAre(L"mine: q", L"mine: p"));

    channel.DetachListener(own);
    channel.DetachListener(willing);
    channel.Report("f", "g", 1, 4112, 'x');
    EXPECT_EQ(willing.deliveries.size(), 1u);
    EXPECT_EQ(own.deliveries.size(), 2u);
    // Asked once by IsEnabled and once by each of the three Report calls, 1 + 3 = 4. It stays
    // attached to the end, so the last Report asks it too.
    EXPECT_EQ(refusing.predicateCalls, 4);
}

TEST(DiagnosticChannelTest, FormattedTextsAreCutToTheReportBuffer) {
    BM::CDiagnostic channel(CBmMdgTranslator::Instance());
    RecordingListener listener;
    channel.AttachListener(listener);
    const std::wstring huge(5000, L'x');
    channel.Report("f", "g", 1, 4100, huge.c_str());
    ASSERT_EQ(listener.deliveries.size(), 1u);
    // The capacity counts the terminator, hence one character less. The 5000 characters of the
    // argument overrun it, and the cut text is still delivered.
    EXPECT_EQ(listener.deliveries[0].text.size(), BM::CDiagnostic::kTextCapacity - 1);
    // The fixed part of the message is 30 characters long, so this shows that the cut takes the
    // tail and leaves the start intact.
    EXPECT_EQ(listener.deliveries[0].text.substr(0, 30), L"awaiting constant input value ");
}

TEST(DiagnosticChannelTest, TheProcessWideChannelsHoldTheirTranslators) {
    RecordingListener listener;
    {
        ScopedListener attach(BM::TableAChannel(), listener);
        BM::TableAChannel().Report("f", "g", 1, 4115);
        BM::TableAChannel().Report("f", "g", 1, 5133, L"p");
    }
    {
        ScopedListener attach(BM::TableBChannel(), listener);
        BM::TableBChannel().Report("f", "g", 1, 5133, L"p");
        BM::TableBChannel().Report("f", "g", 1, 4115);
    }
    {
        ScopedListener attach(BM::DefaultChannel(), listener);
        BM::DefaultChannel().Report("f", "g", 1, 4115);
    }
    // Five reports leave two texts: each table's channel knows just the id of its own range, and
    // the default channel has a text for neither table.
    EXPECT_THAT(listener.Texts(), ElementsAre(L"Can't process an empty JSON string!",
                                              L"Empty string is not allowed for property [p]"));
    // Each scope above has ended, so its listener must be gone from the shared channel again.
    EXPECT_FALSE(BM::TableAChannel().IsEnabled());
}

TEST(SerializerMessagesTest, CodesCarryThePairedCatalogueTexts) {
    const BM::Diag::MessageSource& source = BM::Diag::SerializerMessageSource();
    EXPECT_EQ(source.firstId, 0u);
    EXPECT_EQ(source.lastId, SerializerCode::kLast);
    EXPECT_EQ(source.output, nullptr);

    // The index is the serializer code and the entry the catalogue id with the same text: code 0
    // pairs with 4116, code 19 with 4113. The order follows the codes, so the ids are not sorted.
    const uint32_t paired[] = {4116, 4117, 4118, 4119, 4098, 4099, 4100, 4102, 4101, 4104, 4105,
                               4106, 4115, 4107, 4108, 4109, 4110, 4111, 4112, 4113, 4114, 4103};
    ASSERT_EQ(std::size(paired), SerializerCode::kNumberEnd + 1u);
    for (uint32_t code = 0; code < std::size(paired); ++code) {
        SCOPED_TRACE(code);
        EXPECT_EQ(std::wstring(source.texts[code]),
                  CBmMdgTranslator::Instance().Translate(paired[code]));
    }
    // This text and the two after it are compared with literals, as they have no catalogue id in
    // the table above.
    EXPECT_EQ(std::wstring(source.texts[SerializerCode::kUrlEncodedObject]),
              L"The URL-encoded format holds only one object of plain values: a nested object "
              L"is not supported");
    EXPECT_EQ(std::wstring(source.texts[SerializerCode::kUrlEncodedCollection]),
              L"The URL-encoded format holds only one object of plain values: a collection is "
              L"not supported");
    EXPECT_EQ(std::wstring(source.texts[SerializerCode::kNestingTooDeep]),
              L"JSON nesting is too deep (more than %u levels)");
}

TEST(SerializerMessagesTest, RegisteredItTurnsCodesIntoTextForTheInstalledOutput) {
    test::ScopedDiagnostics diagnostics;
    const DiagLocation where{"CVAbstractionLayer/NativeTools/Serializer/Helpers/JsonScanner",
                             "CJsonScanner::GetCharacter", 9};
    // A %c conversion reads an int, so the character is passed as one.
    BM::Diag::ReportMessageArgs(where, BM::Diag::kErrorLevel, SerializerCode::kCharacterAtEnd,
                                int{':'});
    BM::Diag::ReportMessageArgs(where, BM::Diag::kErrorLevel, SerializerCode::kNestingTooDeep,
                                512u);
    // This report must leave no trace: the two lists below hold just the reports before it.
    BM::Diag::ReportMessageArgs(where, BM::Diag::kErrorLevel, SerializerCode::kUnknownObject,
                                L"never");
    EXPECT_THAT(diagnostics.output.Texts(),
                ElementsAre(L"reached end of input string while awaiting character [:]",
                            L"JSON nesting is too deep (more than 512 levels)"));
    EXPECT_THAT(diagnostics.output.Ids(), ElementsAre(19u, 24u));
}

}  // namespace
