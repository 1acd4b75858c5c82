// Writes that fail half way through a value: memory runs out while the embedded buffer's vector
// grows, or a caller's buffer throws. The output is as it was before the value, as far as the
// buffer allows, and the stream writes the next value as if the failed one had never been asked.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AllocationCounter.h"
#include "serializer/BinaryVector.h"
#include "serializer/JsonOutputStream.h"
#include "serializer/PayloadStreams.h"
#include "serializer/StreamBuffers.h"
#include "serializer/URLEncoded.h"

namespace {

// The large values need a vector of more than kLimit bytes, which only grows there after it
// holds tens of kilobytes of the value: the failure strikes in the middle of the value. Nothing
// else a write allocates comes near the limit.
constexpr size_t kLimit = size_t{256} * 1024;
constexpr size_t kLarge = size_t{1} << 20;

using Script = std::function<void(CV::IOutputStream&)>;

std::string BytesOf(CV::IOutputStream& out) {
    const std::vector<uint8_t>& bytes = *out.GetBuffer()->GetTarget();
    return std::string(bytes.begin(), bytes.end());
}

// Serialized data of kLarge bytes; a run of digits is a JSON number too. The bytes exist before
// the limit does, so that the producer does not fail in its place.
Script WriteLargeData(const char* name) {
    static const std::string kDigits(kLarge, '1');
    static const DataSpan kSpan{reinterpret_cast<const uint8_t*>(kDigits.data()), kDigits.size()};
    return [name](CV::IOutputStream& out) {
        out.Write(name,
                  std::function<const DataSpan&()>([]() -> const DataSpan& { return kSpan; }));
    };
}

struct Case {
    const char* what;
    std::function<std::unique_ptr<CV::IOutputStream>()> make;
    Script before;
    Script failing;  // throws under the limit
    Script after;
};

std::vector<Case> Cases() {
    static const std::wstring kWide(kLarge, L'a');
    static const std::string kNarrow(kLarge, 'n');
    static const std::string kName(kLarge, 'k');
    // Every byte escaped: three bytes each, so the URL-encoded writer's reservation (a no-op
    // once the buffer is larger) stays under the limit and the growth after it does not.
    static const std::string kEscaped(kLimit / 4, '&');
    const auto json = [] { return std::make_unique<CJsonOutputStream>(); };
    const auto envelope = [] { return std::make_unique<CPayloadOutputStream>(); };
    const auto url = [] { return std::make_unique<CURLEncodedOutput>(); };
    const auto binary = [] { return std::make_unique<CBinaryVectorOutput>(); };
    const Script openObject = [](CV::IOutputStream& out) {
        out.BeginObject(nullptr, 0);
        out.Write("a", uint32_t{1});
    };
    const Script closeObject = [](CV::IOutputStream& out) {
        out.Write("b", uint32_t{2});
        out.End(0);
    };
    const Script openArray = [](CV::IOutputStream& out) {
        out.BeginObject(nullptr, 0);
        out.BeginCollection("c", 0);
        out.Write(nullptr, uint32_t{1});
    };
    const Script closeArray = [](CV::IOutputStream& out) {
        out.Write(nullptr, uint32_t{2});
        out.End(0);
        out.End(0);
    };
    const Script first = [](CV::IOutputStream& out) { out.Write(nullptr, uint32_t{1}); };
    const Script second = [](CV::IOutputStream& out) { out.Write(nullptr, uint32_t{2}); };
    return {
        {"JSON: a wide text in an object", json, openObject,
         [](CV::IOutputStream& out) { out.Write("w", kWide); }, closeObject},
        {"JSON: a narrow text in an array", json, openArray,
         [](CV::IOutputStream& out) { out.Write(nullptr, kNarrow); }, closeArray},
        {"JSON: a member with a long name", json, openObject,
         [](CV::IOutputStream& out) { out.Write(kName.c_str(), true); }, closeObject},
        {"JSON: an object with a long name", json, openObject,
         [](CV::IOutputStream& out) { out.BeginObject(kName.c_str(), 3); }, closeObject},
        {"JSON: serialized data", json, openObject, WriteLargeData("d"), closeObject},
        {"envelope: the header", envelope,
         [](CV::IOutputStream& out) {
             CPayloadHeader header;
             header.conversationId = kWide;
             static_cast<CPayloadOutputStream&>(out).SetHeader(header);
         },
         [](CV::IOutputStream& out) { out.BeginObject(nullptr, 2); },
         [](CV::IOutputStream& out) {
             static_cast<CPayloadOutputStream&>(out).SetHeader(CPayloadHeader());
             out.BeginObject(nullptr, 2);
             out.Write("b", uint32_t{2});
             out.End(0);
         }},
        {"envelope: a text in the content", envelope,
         [](CV::IOutputStream& out) {
             out.BeginObject(nullptr, 2);
             out.Write("a", uint32_t{1});
         },
         [](CV::IOutputStream& out) { out.Write("w", kWide); }, closeObject},
        {"URL-encoded: a narrow text", url, first,
         [](CV::IOutputStream& out) { out.Write(nullptr, kEscaped); }, second},
        {"binary vector: a narrow text", binary, first,
         [](CV::IOutputStream& out) { out.Write(nullptr, kNarrow); }, second},
        {"binary vector: a wide text", binary, first,
         [](CV::IOutputStream& out) { out.Write(nullptr, kWide); }, second},
        {"binary vector: serialized data", binary, first, WriteLargeData(nullptr), second},
    };
}

TEST(FailedWrites, AValueThatRunsOutOfMemoryLeavesTheEmbeddedBufferAsItWas) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<CV::IOutputStream> out = c.make();
        c.before(*out);
        const std::string before = BytesOf(*out);
        {
            const hostile::AllocationLimit limit(kLimit);
            EXPECT_THROW(c.failing(*out), std::bad_alloc);
        }
        // Not EXPECT_EQ: a mismatch would print megabytes.
        EXPECT_TRUE(BytesOf(*out) == before)
            << BytesOf(*out).size() << " bytes where " << before.size() << " were";
        c.after(*out);

        // The stream goes on as one that was never asked for the value.
        std::unique_ptr<CV::IOutputStream> reference = c.make();
        c.before(*reference);
        c.after(*reference);
        const std::string written = BytesOf(*out);
        const std::string expected = BytesOf(*reference);
        EXPECT_TRUE(written == expected) << written.substr(0, 200) << " where " << expected;
    }
}

// A caller's buffer that holds at most room bytes: the write that would take it further throws,
// and leaves what the buffer held.
class BoundedBuffer : public COutputStreamBuffer {
public:
    size_t room = SIZE_MAX;

    void WriteBytes(const void* data, size_t count) override {
        if (count > room - GetTarget()->size()) throw std::bad_alloc();
        COutputStreamBuffer::WriteBytes(data, count);
    }
    void WriteByte(char byte) override { WriteBytes(&byte, 1); }
};

// The stream hands a value over in one piece when it fits the staging area, and a longer one in
// pieces: a caller's buffer that throws has taken nothing of the first kind, and the leading
// pieces of the second. Either way the stream itself is as before the value.
TEST(FailedWrites, ACallersBufferKeepsWhatItTookBeforeItThrew) {
    const std::wstring shortText(20, L's');
    const std::wstring longText(5000, L'l');
    const auto json = [] { return std::make_unique<CJsonOutputStream>(); };
    const auto url = [] { return std::make_unique<CURLEncodedOutput>(); };
    const auto binary = [] { return std::make_unique<CBinaryVectorOutput>(); };
    const struct {
        const char* what;
        std::function<std::unique_ptr<CV::IOutputStream>()> make;
        Script before;
        std::wstring text;
        Script after;
        bool whole;  // the value goes over in one piece
    } cases[] = {
        {"JSON, short", json, [](CV::IOutputStream& out) { out.BeginObject(nullptr, 0); },
         shortText, [](CV::IOutputStream& out) { out.End(0); }, true},
        {"JSON, long", json, [](CV::IOutputStream& out) { out.BeginObject(nullptr, 0); }, longText,
         [](CV::IOutputStream& out) { out.End(0); }, false},
        {"URL-encoded, short", url, [](CV::IOutputStream& out) { out.Write(nullptr, true); },
         shortText, [](CV::IOutputStream&) {}, true},
        {"URL-encoded, long", url, [](CV::IOutputStream& out) { out.Write(nullptr, true); },
         longText, [](CV::IOutputStream&) {}, false},
        {"binary vector, short", binary, [](CV::IOutputStream& out) { out.Write(nullptr, true); },
         shortText, [](CV::IOutputStream&) {}, true},
        {"binary vector, long", binary, [](CV::IOutputStream& out) { out.Write(nullptr, true); },
         longText, [](CV::IOutputStream&) {}, false},
    };
    const auto run = [](const auto& c, CV::IOutputStream& out, bool withText) {
        c.before(out);
        if (withText) out.Write("t", c.text);
        out.Write("n", uint8_t{7});
        c.after(out);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The value's bytes, as a buffer that takes everything gets them.
        BoundedBuffer wholeBuffer;
        std::unique_ptr<CV::IOutputStream> whole = c.make();
        whole->SetBuffer(&wholeBuffer);
        c.before(*whole);
        const size_t start = wholeBuffer.GetTarget()->size();
        whole->Write("t", c.text);
        const std::string member = BytesOf(*whole).substr(start);
        // What follows when the value is never asked for.
        std::unique_ptr<CV::IOutputStream> unasked = c.make();
        run(c, *unasked, false);
        const std::string rest = BytesOf(*unasked).substr(start);

        BoundedBuffer callers;
        std::unique_ptr<CV::IOutputStream> out = c.make();
        out->SetBuffer(&callers);
        c.before(*out);
        ASSERT_EQ(callers.GetTarget()->size(), start);
        callers.room = start + member.size() - 1;  // the value's last byte does not fit
        EXPECT_THROW(out->Write("t", c.text), std::bad_alloc);
        const std::string taken = BytesOf(*out).substr(start);
        if (c.whole) {
            EXPECT_EQ(taken, "");
        } else {
            EXPECT_FALSE(taken.empty());
            EXPECT_LT(taken.size(), member.size());
            EXPECT_EQ(member.compare(0, taken.size(), taken), 0) << "not the value's first bytes";
        }
        callers.room = SIZE_MAX;
        out->Write("n", uint8_t{7});
        c.after(*out);
        EXPECT_EQ(BytesOf(*out).substr(start + taken.size()), rest);
    }
}

}  // namespace
