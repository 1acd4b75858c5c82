#include "serializer/PayloadStreams.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "json/Reports.h"
#include "support/NewBytes.h"
#include "support/RecordingOutput.h"
#include "support/VtableSlot.h"

namespace {

using Lines = std::vector<std::string>;
using test::InterfaceSlot;

// The envelope classes must override the interface's own slots rather than add new ones. The
// numbers 4 to 6 are the same ones the stream interface tests pin for CV::IInputStream and
// CV::IOutputStream.
TEST(PayloadStreamSlots, EnvelopeOverridesSitInSlotsFourToSix) {
    EXPECT_EQ(InterfaceSlot(&CPayloadInputStream::BeginObject), 4);
    EXPECT_EQ(InterfaceSlot(&CPayloadInputStream::BeginCollection), 5);
    EXPECT_EQ(InterfaceSlot(&CPayloadInputStream::End), 6);
    EXPECT_EQ(InterfaceSlot(&CPayloadOutputStream::BeginObject), 4);
    EXPECT_EQ(InterfaceSlot(&CPayloadOutputStream::BeginCollection), 5);
    EXPECT_EQ(InterfaceSlot(&CPayloadOutputStream::End), 6);
}

std::string Text(CV::IOutputStream& stream) {
    const std::vector<uint8_t>& bytes = *stream.GetBuffer()->GetTarget();
    return std::string(bytes.begin(), bytes.end());
}

// What the writer emits before the content when no header was set. It stops right after
// "Content":, so a test appends the content object and one more brace for the envelope. It has no
// CreationTimestamp member.
constexpr char kDefaultHeader[] =
    R"({"PackageVersion":1,"ConversationId":"","ClientId":"","Flags":0,"Content":)";

TEST(PayloadOutputStream, WritesTheHeaderAroundTheConvertersObject) {
    CPayloadOutputStream stream;
    // The name of the outermost object does not reach the text, while version 2 becomes the first
    // member of the content object.
    EXPECT_TRUE(stream.BeginObject("ignored", 2));
    stream.Write("s", std::string("x"));
    EXPECT_TRUE(stream.End(0));
    EXPECT_EQ(Text(stream), std::string(kDefaultHeader) + R"({"Version":2,"s":"x"}})");

    // Version 0 writes no "Version"; nested levels leave the envelope alone.
    CPayloadOutputStream nested;
    // Only this call opens the envelope. The objects opened further down, an unnamed array item
    // and "inner", must come out as plain JSON without a second header.
    nested.BeginObject(nullptr, 0);
    nested.BeginCollection("items", 1);
    nested.BeginObject(nullptr, 0);
    nested.Write("n", uint32_t{1});
    nested.End(0);
    nested.End(1);
    nested.BeginObject("inner", 0);
    nested.End(0);
    // With "inner" closed, the content and the envelope are still open, so the text ends in a
    // single brace. The last End then adds two braces at once.
    EXPECT_EQ(Text(nested), std::string(kDefaultHeader) + R"({"items":[{"n":1}],"inner":{})");
    nested.End(0);
    EXPECT_EQ(Text(nested), std::string(kDefaultHeader) + R"({"items":[{"n":1}],"inner":{}}})");
}

TEST(PayloadOutputStream, AnEndTooManyDoesNotCostTheNextEnvelopeItsHeader) {
    CPayloadOutputStream stream;
    // An End with nothing open succeeds and must not push the nesting level below zero. Otherwise
    // the next BeginObject would not count as the outermost one and would write no header.
    EXPECT_TRUE(stream.End(0));
    stream.BeginObject(nullptr, 0);
    stream.End(0);
    EXPECT_TRUE(stream.End(0));
    stream.BeginObject(nullptr, 0);
    stream.End(0);
    // Two envelopes in one target simply follow each other, with no separator between them.
    EXPECT_EQ(Text(stream), std::string(kDefaultHeader) + "{}}" + kDefaultHeader + "{}}");
}

// Like the plain writer, which starts again at the top level, a new target or buffer starts
// a new envelope, header included, rather than an object inside the one left open.
TEST(PayloadOutputStream, ANewTargetOrBufferStartsANewEnvelope) {
    CPayloadOutputStream stream;
    stream.BeginObject(nullptr, 0);
    stream.BeginObject("inner", 0);
    std::vector<uint8_t> target;
    stream.SetTarget(&target);
    stream.BeginObject(nullptr, 0);
    stream.End(0);
    EXPECT_EQ(std::string(target.begin(), target.end()), std::string(kDefaultHeader) + "{}}");

    stream.BeginObject(nullptr, 0);
    COutputStreamBuffer other;
    stream.SetBuffer(&other);
    stream.BeginObject(nullptr, 0);
    stream.End(0);
    EXPECT_EQ(Text(stream), std::string(kDefaultHeader) + "{}}");
}

class PayloadInputStreamTest : public ::testing::Test {
protected:
    // The stream gets a pointer into the text, not a copy, so the text has to outlive the reads.
    // Each string sits behind a unique_ptr because a short string keeps its characters inside the
    // object, and a growing vector of plain strings would move them.
    void Load(std::string text) {
        texts_.push_back(std::make_unique<std::string>(std::move(text)));
        const std::string& kept = *texts_.back();
        stream_.SetData(DataSpan{reinterpret_cast<const uint8_t*>(kept.data()), kept.size()});
    }
    Lines Reports() const { return test::Render(diagnostics_.output.calls); }

    // Declared first, so it is in place before stream_ is built and is destroyed after it.
    test::ScopedDiagnostics diagnostics_;
    CPayloadInputStream stream_;
    std::vector<std::unique_ptr<std::string>> texts_;
};

// Values that expose a lossy conversion: flags with both the top and the lowest bit set, a
// non-ASCII letter, a leap day, and a fraction that fits the seven decimals of the timestamps used
// below.
CPayloadHeader FullHeader() {
    CPayloadHeader header;
    header.packageVersion = 4;
    header.creationTimestamp.SetComponents(2024, 2, 29, 12, 34, 56, 123456700);
    header.conversationId = L"conv-\u00e9";
    header.clientId = L"client";
    header.flags = 0x80000001u;
    return header;
}

void ExpectSameHeader(const CPayloadHeader& actual, const CPayloadHeader& expected) {
    EXPECT_EQ(actual.packageVersion, expected.packageVersion);
    EXPECT_EQ(actual.creationTimestamp, expected.creationTimestamp);
    EXPECT_EQ(actual.conversationId, expected.conversationId);
    EXPECT_EQ(actual.clientId, expected.clientId);
    EXPECT_EQ(actual.flags, expected.flags);
}

TEST_F(PayloadInputStreamTest, RoundTripsAnEnvelopeThatCarriesAllFiveMembers) {
    CPayloadOutputStream writer;
    writer.SetHeader(FullHeader());
    writer.BeginObject(nullptr, 3);
    writer.Write("name", std::wstring(L"n\u00e4me \"quoted\" / \\"));
    writer.Write("count", int64_t{-42});
    writer.BeginCollection("list", 2);
    writer.Write(nullptr, uint16_t{7});
    writer.Write(nullptr, uint16_t{8});
    // End takes the item count for a collection and 0 for an object, both here and on the reading
    // side.
    writer.End(2);
    writer.End(0);
    Load(Text(writer));

    uint32_t version = 0;
    ASSERT_TRUE(stream_.BeginObject("any", version)) << *texts_.back();
    EXPECT_EQ(version, 3u);
    ExpectSameHeader(stream_.GetHeader(), FullHeader());
    std::wstring name;
    int64_t count = 0;
    size_t items = 0;
    uint16_t first = 0;
    uint16_t second = 0;
    EXPECT_TRUE(stream_.Read("name", name));
    EXPECT_EQ(name, L"n\u00e4me \"quoted\" / \\");
    EXPECT_TRUE(stream_.Read("count", count));
    EXPECT_EQ(count, -42);
    ASSERT_TRUE(stream_.BeginCollection("list", items));
    EXPECT_EQ(items, 2u);
    EXPECT_TRUE(stream_.Read(nullptr, first));
    EXPECT_TRUE(stream_.Read(nullptr, second));
    EXPECT_EQ(first + second, 15);
    EXPECT_TRUE(stream_.End(items));
    EXPECT_TRUE(stream_.End(0));
    EXPECT_EQ(Reports(), Lines{});
}

// "Content" comes first, so the reader has to look up the header members by name and still end up
// inside the content. A null string reads as empty. A timestamp that is present but unreadable
// becomes a null date without failing the envelope, whereas a missing one is rejected in the next
// test.
TEST_F(PayloadInputStreamTest, HeaderMembersMayComeInAnyOrder) {
    Load(R"({"Content":{"Version":3,"a":1},"Flags":5,"ClientId":"c","ConversationId":null,)"
         R"("CreationTimestamp":"not a date","PackageVersion":2})");
    uint32_t version = 0;
    ASSERT_TRUE(stream_.BeginObject(nullptr, version));
    EXPECT_EQ(version, 3u);
    EXPECT_EQ(stream_.GetHeader().packageVersion, 2u);
    EXPECT_TRUE(stream_.GetHeader().creationTimestamp.IsNull());
    EXPECT_EQ(stream_.GetHeader().conversationId, L"");
    EXPECT_EQ(stream_.GetHeader().clientId, L"c");
    EXPECT_EQ(stream_.GetHeader().flags, 5u);
    int32_t a = 0;
    EXPECT_TRUE(stream_.Read("a", a));
    EXPECT_EQ(a, 1);
}

struct RejectCase {
    const char* label;
    std::string text;
    Lines reports;
};

TEST_F(PayloadInputStreamTest, RejectsAnIncompleteEnvelope) {
    const std::string timestamp = R"("CreationTimestamp":"2024-02-29T12:34:56.1234567Z",)";
    // Each envelope has exactly one fault, so the expected report belongs to that fault alone. The
    // first row shows that a header written without a timestamp cannot be read back.
    const RejectCase cases[] = {
        {"written with the default header",
         std::string(kDefaultHeader) + "{}}",
         {"~/JSonInputStream CJsonInputStream::Read 3: Can't get [BM::CDateTime] value for item "
          "[CreationTimestamp]"}},
        {"without Flags",
         R"({"PackageVersion":1,)" + timestamp +
             R"("ConversationId":"","ClientId":"","Content":{}})",
         {"~/JSonInputStream CJsonInputStream::Read 3: Can't get [std::uint32_t] value for item "
          "[Flags]"}},
        {"without PackageVersion",
         "{" + timestamp + R"("ConversationId":"","ClientId":"","Flags":0,"Content":{}})",
         {"~/JSonInputStream CJsonInputStream::Read 3: Can't get [std::uint32_t] value for item "
          "[PackageVersion]"}},
        {"ClientId is an object",
         R"({"PackageVersion":1,)" + timestamp +
             R"("ConversationId":"","ClientId":{},"Flags":0,"Content":{}})",
         {"~/JSonInputStream CJsonInputStream::Read 3: Can't get [string] value for item "
          "[ClientId]"}},
        // Code 0 is never delivered: these fail without a report.
        {"without Content",
         R"({"PackageVersion":1,)" + timestamp + R"("ConversationId":"","ClientId":"","Flags":0})",
         {}},
        {"Content is an array",
         R"({"PackageVersion":1,)" + timestamp +
             R"("ConversationId":"","ClientId":"","Flags":0,"Content":[]})",
         {}},
    };
    for (const RejectCase& c : cases) {
        SCOPED_TRACE(c.label);
        diagnostics_.output.Clear();
        Load(c.text);
        // Preset to a value no case produces, so the 0 checked below proves that a failing
        // BeginObject overwrites it.
        uint32_t version = 9;
        EXPECT_FALSE(stream_.BeginObject(nullptr, version));
        EXPECT_EQ(version, 0u);
        EXPECT_EQ(Reports(), c.reports);
    }
}

// An envelope as the platform sends it for one subscription payload.
std::string Envelope(const std::string& content, uint32_t flags = 0) {
    // The content is pasted in as raw JSON, so a test can pass any shape. Distinct flags tell
    // which envelope's header the stream currently holds.
    return R"({"PackageVersion":1,"CreationTimestamp":"2024-02-29T12:34:56.1234567Z",)"
           R"("ConversationId":"c","ClientId":"k","Flags":)" +
           std::to_string(flags) + R"(,"Content":)" + content + "}";
}

// What a converter with a collection hook does with one payload: the collection read sends no
// End for a collection that never opened.
bool ReadPayload(CV::IInputStream& stream, std::string& name, size_t& archives) {
    uint32_t version = 0;
    archives = 0;
    // An object that did not open gets no End. Once it is open, the End at the bottom runs even if
    // a member failed, which brings the stream back to the outermost level.
    if (!stream.BeginObject("Payload", version)) return false;
    bool ok = stream.Read("Name", name);
    if (stream.BeginCollection("Archives", archives)) {
        std::wstring archive;
        // Read stands left of && so that every item is consumed even after an earlier one failed.
        for (size_t i = 0; i < archives; ++i) ok = stream.Read(nullptr, archive) && ok;
        stream.End(archives);
    } else {
        ok = false;
    }
    stream.End(0);
    return ok;
}

std::vector<uint8_t> EnvelopeBytes(const std::string& content, uint32_t flags) {
    const std::string text = Envelope(content, flags);
    return std::vector<uint8_t>(text.begin(), text.end());
}

// New bytes while an envelope is open end it: the next BeginObject reads the new envelope's
// header and enters its "Content", rather than entering a member of the old tree.
TEST_F(PayloadInputStreamTest, NewBytesEndTheOpenEnvelope) {
    for (const test::Handover& handover : test::kHandovers) {
        SCOPED_TRACE(handover);
        diagnostics_.output.Clear();
        CPayloadInputStream stream;
        test::BytesHandler hand(stream);
        auto first = std::make_unique<std::vector<uint8_t>>(EnvelopeBytes(
            R"({"Version":2,"Name":"the first payload","Archives":[{"Name":"an archive of the first"}]})",
            1));
        std::vector<uint8_t> next =
            handover.sameSize
                ? EnvelopeBytes(
                      R"({"Version":4,"Name":"the other payload","Archives":[{"Name":"an archive of the other"}]})",
                      7)
                : EnvelopeBytes(R"({"Version":3,"Name":"the next, longer payload","Archives":[]})",
                                2);
        if (handover.sameSize) {
            ASSERT_EQ(next.size(), first->size());
        }
        hand.Hand(handover.first, *first);
        uint32_t version = 0;
        size_t count = 0;
        std::string name;
        ASSERT_TRUE(stream.BeginObject("Payload", version));
        EXPECT_EQ(version, 2u);
        ASSERT_TRUE(stream.BeginCollection("Archives", count));
        ASSERT_TRUE(stream.BeginObject("Archive", version));
        ASSERT_TRUE(stream.Read("Name", name));
        EXPECT_EQ(name, "an archive of the first");

        hand.Hand(handover.next, next);
        first.reset();
        EXPECT_FALSE(stream.Read("Name", name));
        EXPECT_TRUE(stream.End(0));
        EXPECT_EQ(Reports(),
                  Lines{"~/JSonInputStream CJsonInputStream::Read 2: No JSON object or JSON "
                        "container selected!"});

        if (handover.next == test::Way::kClear) {
            EXPECT_FALSE(stream.BeginObject("Payload", version));
            hand.Hand(test::Way::kBufferSetData, next);
        }
        ASSERT_TRUE(stream.BeginObject("Payload", version));
        EXPECT_EQ(version, handover.sameSize ? 4u : 3u);
        EXPECT_EQ(stream.GetHeader().flags, handover.sameSize ? 7u : 2u);
        EXPECT_TRUE(stream.Read("Name", name));
        EXPECT_EQ(name, handover.sameSize ? "the other payload" : "the next, longer payload");
        // One End leaves the envelope: the next entry reads a header again.
        EXPECT_TRUE(stream.End(0));
        ASSERT_TRUE(stream.BeginObject("Payload", version));
        EXPECT_EQ(version, handover.sameSize ? 4u : 3u);
    }
}

TEST_F(PayloadInputStreamTest, OneBadPayloadDoesNotSpoilTheNextOnTheSameReader) {
    struct Step {
        std::string text;
        bool ok;
        const char* name;
        size_t archives;
    };
    // Good and bad payloads alternate on one reader. The bad ones fail at different depths: a
    // missing or mistyped collection inside the content, an incomplete header, and text that is
    // not JSON.
    const Step steps[] = {
        {Envelope(R"({"Name":"first","Archives":["a"]})", 1), true, "first", 1},
        {Envelope(R"({"Name":"no archives"})", 2), false, "no archives", 0},
        {Envelope(R"({"Name":"second","Archives":["a","b"]})", 3), true, "second", 2},
        {R"({"PackageVersion":1,"Content":{"Name":"no header","Archives":[]}})", false, "", 0},
        {Envelope(R"({"Name":"third","Archives":[]})", 4), true, "third", 0},
        {Envelope(R"({"Name":"archives not an array","Archives":{}})", 5), false,
         "archives not an array", 0},
        {"{ broken", false, "", 0},
        {Envelope(R"({"Name":"fourth","Archives":["x","y","z"]})", 6), true, "fourth", 3},
    };
    uint32_t lastFlags = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.text);
        Load(step.text);
        std::string name;
        size_t archives = 99;
        EXPECT_EQ(ReadPayload(stream_, name, archives), step.ok);
        EXPECT_EQ(name, step.name);
        EXPECT_EQ(archives, step.archives);
        // A payload rejected at its envelope leaves the name empty and is skipped here, so the
        // value ends as 6, from the last step.
        if (!name.empty()) lastFlags = stream_.GetHeader().flags;
    }
    EXPECT_EQ(lastFlags, 6u) << "the last envelope's header was read";
    // Extra Ends with nothing open change nothing either.
    EXPECT_TRUE(stream_.End(0));
    EXPECT_TRUE(stream_.End(0));
    Load(Envelope(R"({"Name":"fifth","Archives":[]})", 7));
    std::string name;
    size_t archives = 0;
    EXPECT_TRUE(ReadPayload(stream_, name, archives));
    EXPECT_EQ(name, "fifth");
    EXPECT_EQ(stream_.GetHeader().flags, 7u);
}

// The envelope enters an array's object items by a way of its own; every other item, and the
// end of the array, must fail and report as the plain JSON stream does, using the item up.
TEST_F(PayloadInputStreamTest, ArrayItemsAreEnteredAsThePlainStreamEntersThem) {
    const std::string content = R"({"list":[{"Version":3,"a":1},7,{},null,[],{"a":2}]})";
    auto readAll = [&](CJsonInputStream& stream) {
        Lines seen;
        uint32_t version = 0;
        size_t count = 0;
        EXPECT_TRUE(stream.BeginObject(nullptr, version));
        EXPECT_TRUE(stream.BeginCollection("list", count));
        for (size_t i = 0; i <= count; ++i) {
            version = 9;
            int32_t a = 0;
            const bool entered = stream.BeginObject(nullptr, version);
            const bool read = entered && stream.Read("a", a);
            if (entered) {
                EXPECT_TRUE(stream.End(0));
            }
            seen.push_back(std::to_string(entered) + " v" + std::to_string(version) + " " +
                           std::to_string(read) + " a" + std::to_string(a));
        }
        EXPECT_TRUE(stream.End(count));
        int32_t after = 0;
        EXPECT_FALSE(stream.Read("a", after)) << "back in the content object";
        EXPECT_TRUE(stream.End(0));
        for (const std::string& report : Reports()) seen.push_back(report);
        diagnostics_.output.Clear();
        return seen;
    };
    Load(Envelope(content));
    const Lines fromEnvelope = readAll(stream_);
    CJsonInputStream plain;
    plain.SetData(DataSpan{reinterpret_cast<const uint8_t*>(content.data()), content.size()});
    EXPECT_EQ(fromEnvelope, readAll(plain));
    // Each miss uses its item up, so the last object is still the sixth item.
    const Lines expected = {
        "1 v3 1 a1",
        "0 v0 0 a0",
        "1 v1 0 a0",
        "0 v0 0 a0",
        "0 v0 0 a0",
        "1 v1 1 a2",
        "0 v0 0 a0",
        "~/JSonInputStream CJsonInputStream::Read 3: Can't get [std::int32_t] value for item [a]",
        "~/JSonInputStream CJsonInputStream::Read 3: Can't get [std::int32_t] value for item [a]"};
    EXPECT_EQ(fromEnvelope, expected);
}

TEST_F(PayloadInputStreamTest, NestedObjectsInsideTheContentDoNotTouchTheEnvelope) {
    Load(Envelope(R"({"Version":2,"o":{"p":{"q":1}},"after":2})"));
    uint32_t version = 0;
    ASSERT_TRUE(stream_.BeginObject(nullptr, version));
    EXPECT_EQ(version, 2u);
    ASSERT_TRUE(stream_.BeginObject("o", version));
    // A nested object that fails to open must not count as a level. If it did, the three Ends
    // below would come out one short and the stream would still be inside the envelope.
    EXPECT_FALSE(stream_.BeginObject("missing", version));
    ASSERT_TRUE(stream_.BeginObject("p", version));
    int32_t value = 0;
    EXPECT_TRUE(stream_.Read("q", value));
    EXPECT_TRUE(stream_.End(0));
    EXPECT_TRUE(stream_.End(0));
    EXPECT_TRUE(stream_.Read("after", value)) << "back in the content object";
    EXPECT_EQ(value, 2);
    EXPECT_TRUE(stream_.End(0));
    // Above the envelope: the next entry parses the buffer again, header included.
    EXPECT_FALSE(stream_.Read("after", value));
    Load(Envelope("{}", 11));
    ASSERT_TRUE(stream_.BeginObject(nullptr, version));
    EXPECT_EQ(stream_.GetHeader().flags, 11u);
}

}  // namespace
