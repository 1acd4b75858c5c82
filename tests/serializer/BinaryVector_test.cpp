/*
 * Checks the binary stream pair byte for byte: CBinaryVectorOutput appends fields without names to
 * a byte vector, and CBinaryVectorInput takes them back in the same order from bytes it points
 * into. Integers and floats are little endian, and texts, collections and embedded data start with
 * an eight-byte count. Both streams also track the open objects and collections, which decides
 * whether another element may begin. Fixture() lists one field of each kind as a pair of write and
 * read functions; the round trip, the truncation test and the comparison of embedded and caller's
 * buffers run through that same list. The other tests build their input by hand, so that an error
 * shared by writer and reader cannot hide.
 */
#include "serializer/BinaryVector.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/BinaryVectorBytes.h"
#include "support/NewBytes.h"
#include "support/WideText.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Copies the whole target vector of the output's current buffer, so the result stays as it was
// when more is written. Bytes that a caller's target held beforehand are part of it.
Bytes Written(CBinaryVectorOutput& out) {
    return *out.GetBuffer()->GetTarget();
}

// The form of each length and count prefix, so 2 gives 02 followed by seven zero bytes.
Bytes LittleEndian64(uint64_t value) {
    return test::BinaryVectorBytes().Count(value).Take();
}

// The sizes add up as 1 for the bool, 2 for the integer, 8 + 2 for the narrow text and 8 + 4 for
// the wide one. The prefix of a wide text counts units and not bytes, hence 02 before four bytes.
// The names "a" to "d" leave no trace.
TEST(BinaryVectorOutput, WritesTheDocumentedTwentyFiveBytes) {
    CBinaryVectorOutput out;
    out.Write("a", true);
    out.Write("b", uint16_t{0x1234});
    out.Write("c", std::string("ab"));
    out.Write("d", std::wstring(L"ab"));
    EXPECT_EQ(Written(out), (Bytes{0x01, 0x34, 0x12, 0x02, 0, 0, 0, 0, 0,    0,    0,    0x61, 0x62,
                                   0x02, 0,    0,    0,    0, 0, 0, 0, 0x61, 0x00, 0x62, 0x00}));
}

// The types follow each other without padding or tags: 48 bytes in all. Negative integers are
// two's complement, so -2 becomes FE FF; 1.0f is 3F800000 and ends in 80 3F, and -2.0 ends in C0.
// The empty string at the end is nothing but its eight zero bytes of length.
TEST(BinaryVectorOutput, WritesEveryTypeLittleEndian) {
    CBinaryVectorOutput out;
    out.Write(nullptr, uint8_t{0xAB});
    out.Write(nullptr, int16_t{-2});
    out.Write(nullptr, int32_t{0x01020304});
    out.Write(nullptr, uint32_t{0xF1F2F3F4});
    out.Write(nullptr, int64_t{-1});
    out.Write(nullptr, uint64_t{0x0102030405060708});
    out.Write(nullptr, 1.0f);
    out.Write(nullptr, -2.0);
    out.Write(nullptr, false);
    out.Write(nullptr, std::string());
    EXPECT_EQ(Written(out),
              (Bytes{0xAB, 0xFE, 0xFF, 0x04, 0x03, 0x02, 0x01, 0xF4, 0xF3, 0xF2, 0xF1, 0xFF,
                     0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x08, 0x07, 0x06, 0x05, 0x04,
                     0x03, 0x02, 0x01, 0x00, 0x00, 0x80, 0x3F, 0,    0,    0,    0,    0,
                     0,    0x00, 0xC0, 0x00, 0,    0,    0,    0,    0,    0,    0,    0}));
}

// The format has no form for these two types, so writing them leaves the output as it was. The
// reader matches this by refusing both without moving.
TEST(BinaryVectorOutput, DateTimeAndGuidAddNoBytes) {
    CBinaryVectorOutput out;
    out.Write("t", BM::CDateTime(true));
    out.Write("g", BM::CGuid(true));
    EXPECT_TRUE(out.GetBuffer()->IsEmpty());
}

// Only the collection puts bytes in the output, its count; objects merely change the nesting that
// the stream tracks. An object counts as an element when it begins directly inside the collection.
TEST(BinaryVectorOutput, CountsObjectElementsOfACollection) {
    CBinaryVectorOutput out;
    EXPECT_TRUE(out.BeginObject("root", 7));
    EXPECT_TRUE(out.BeginCollection("items", 2));
    EXPECT_EQ(Written(out), LittleEndian64(2));
    for (int element = 0; element < 2; ++element) {
        EXPECT_TRUE(out.BeginObject(nullptr, 1));
        EXPECT_TRUE(out.BeginObject("nested", 0));  // nested objects are not elements
        EXPECT_TRUE(out.End(0));
        EXPECT_TRUE(out.End(0));
    }
    EXPECT_FALSE(out.BeginObject(nullptr, 1));  // a third element was not announced
    // Neither the accepted objects nor the refused one added a byte to the eight of the count.
    EXPECT_EQ(Written(out).size(), 8u);
    // These two calls are for the collection and the root; the refused object gets no End of its
    // own.
    EXPECT_TRUE(out.End(0));
    EXPECT_TRUE(out.End(0));
}

// End(0) closes a collection without comparing anything, while another number must equal the
// objects completed in it. Plain values are not counted, so three of them closed with End(3) fail
// although three were announced and written.
TEST(BinaryVectorOutput, ClosingCountMustMatchCompletedElements) {
    struct Case {
        const char* what;
        size_t announced;
        int objects;  // -1: plain values only
        size_t closing;
        bool expected;
    };
    const Case cases[] = {
        {"two objects, End(0)", 2, 2, 0, true},
        {"two objects, End(2)", 2, 2, 2, true},
        {"two objects, End(3)", 2, 2, 3, false},
        {"one of two objects, End(2)", 2, 1, 2, false},
        {"three plain values, End(3)", 3, -1, 3, false},
        {"three plain values, End(0)", 3, -1, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CBinaryVectorOutput out;
        ASSERT_TRUE(out.BeginCollection("c", c.announced));
        if (c.objects < 0) {
            // Written without an object around them, so the stream has no completed element to
            // count.
            for (size_t i = 0; i < c.announced; ++i) out.Write(nullptr, std::string("v"));
        }
        for (int i = 0; i < c.objects; ++i) {
            ASSERT_TRUE(out.BeginObject(nullptr, 0));
            ASSERT_TRUE(out.End(0));
        }
        EXPECT_EQ(out.End(c.closing), c.expected);
    }
}

// A collection announced with no elements refuses any object, which makes it a probe: if
// BeginObject succeeds after the switch, the stream has forgotten that the collection was open.
TEST(BinaryVectorOutput, NewTargetOrBufferStartsAtTheTopLevel) {
    CBinaryVectorOutput out;
    out.BeginCollection("c", 0);
    EXPECT_FALSE(out.BeginObject(nullptr, 0));
    Bytes target = {0xEE};
    out.SetTarget(&target);
    EXPECT_TRUE(out.BeginObject(nullptr, 0));
    out.Write(nullptr, uint8_t{1});
    EXPECT_EQ(target, (Bytes{0xEE, 0x01}));  // appended after the caller's byte

    // Opens a second such collection for the switch of buffers. Its count goes to the target that
    // is still set, which is where the eight zero bytes in the last check come from.
    out.BeginCollection("c", 0);
    COutputStreamBuffer other;
    out.SetBuffer(&other);
    EXPECT_EQ(out.GetBuffer(), &other);
    EXPECT_TRUE(out.BeginObject(nullptr, 0));
    // The embedded buffer still has the target it was given earlier, so the next byte lands behind
    // the count and not in the other buffer.
    out.SetBuffer(nullptr);  // back to the embedded buffer rather than a null one
    out.Write(nullptr, uint8_t{2});
    EXPECT_TRUE(other.IsEmpty());
    EXPECT_EQ(target, (Bytes{0xEE, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0x02}));
}

TEST(BinaryVectorOutput, WideElementsBeyondTheBasicPlaneBecomeSurrogatePairs) {
    if constexpr (sizeof(wchar_t) != 4) GTEST_SKIP() << "only a 32-bit wchar_t holds UTF-32";
    // A host that stored UTF-32: the element is kept whole as two units and counted twice.
    const std::wstring text = {L'a', static_cast<wchar_t>(0x1F600), static_cast<wchar_t>(0xD83C),
                               static_cast<wchar_t>(0x110000)};
    CBinaryVectorOutput out;
    out.Write(nullptr, text);
    // Four elements become five units. U+1F600 less 0x10000 is 0xF600, whose upper ten bits give
    // D83D and lower ten DE00. The lone D83C passes unchanged, and 0x110000, which is past the
    // last code point, becomes U+FFFD.
    Bytes expected = LittleEndian64(5);
    for (const uint16_t unit : {0x0061, 0xD83D, 0xDE00, 0xD83C, 0xFFFD}) {
        expected.push_back(static_cast<uint8_t>(unit & 0xFF));
        expected.push_back(static_cast<uint8_t>(unit >> 8));
    }
    EXPECT_EQ(Written(out), expected);
}

// The writer and reader take texts in blocks of several elements, the last block overlapping
// the one before: every length around the block size, with an element that needs more than one
// unit (or U+FFFD) at every place, gives the units one element at a time would.
TEST(BinaryVectorStreams, WideTextsOfEveryShortLengthAndMixMatchTheUnitByUnitForm) {
    // 0xFFFF is the last value that fits one unit. Where wchar_t has 32 bits, the first and last
    // values that need a pair join it, and the first one beyond Unicode, which turns into U+FFFD.
    std::vector<uint32_t> specials = {0xFFFF};
    if constexpr (sizeof(wchar_t) == 4)
        specials.insert(specials.end(), {0x10000, 0x10FFFF, 0x110000});
    for (size_t length = 0; length <= 26; ++length) {
        for (const uint32_t special : specials) {
            for (size_t at = 0; at <= length; ++at) {  // at == length: no special element
                std::wstring text;
                std::vector<uint16_t> units;
                for (size_t i = 0; i < length; ++i) {
                    // The step of 37 gives every position its own value, so a block written to the
                    // wrong place shows. From the seventh element on the value exceeds 0xFF (6 *
                    // 37 + 0x41 is 0x11F), so swapped bytes show as well.
                    const uint32_t code = i == at ? special : 0x41 + (i * 37) % 0x7C0;
                    text.push_back(static_cast<wchar_t>(code));
                    if (code <= 0xFFFF) {
                        units.push_back(static_cast<uint16_t>(code));
                    } else if (code <= 0x10FFFF) {
                        // The pair is worked out here independently of the writer: 0x10000 gives
                        // D800 DC00 and 0x10FFFF gives DBFF DFFF.
                        units.push_back(static_cast<uint16_t>(0xD800 + ((code - 0x10000) >> 10)));
                        units.push_back(static_cast<uint16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
                    } else {
                        units.push_back(0xFFFD);
                    }
                }
                SCOPED_TRACE(testing::Message() << length << " " << special << " " << at);
                // The prefix counts units, so a text with one pair announces one more than its
                // number of elements.
                Bytes expected = LittleEndian64(units.size());
                for (const uint16_t unit : units) {
                    expected.push_back(static_cast<uint8_t>(unit & 0xFF));
                    expected.push_back(static_cast<uint8_t>(unit >> 8));
                }
                CBinaryVectorOutput out;
                out.Write(nullptr, text);
                ASSERT_EQ(Written(out), expected);

                // The reader stores one unit in each wchar_t and does not join pairs, even where
                // wchar_t could hold the whole code point. The expected text is therefore made
                // from the units and not from the text that was written.
                const std::wstring read(units.begin(), units.end());
                for (const bool roomy : {false, true}) {
                    CBinaryVectorInput in;
                    in.SetData({expected.data(), expected.size()});
                    std::wstring back;
                    // The longest text here has 27 units, so a capacity of 64 lets the string take
                    // it without growing; the other round starts from a new string.
                    if (roomy) back.reserve(64);
                    ASSERT_TRUE(in.Read(nullptr, back));
                    ASSERT_EQ(back, read) << roomy;
                }
            }
        }
    }
}

TEST(BinaryVectorOutput, LongWideTextIsWrittenWhole) {
    // Longer than any chunk the writer encodes at once, with pairs all along.
    std::wstring text;
    // The multiples of 7 below 5000 run from 0 to 4998, which makes 715 pairs. Each comes back as
    // two elements, so 5000 + 2 * 715 = 6430 are expected.
    for (int i = 0; i < 5000; ++i) {
        text.push_back(static_cast<wchar_t>(L'A' + i % 26));
        if (i % 7 == 0) text += testsupport::Astral(0x10437);
    }
    CBinaryVectorOutput out;
    out.Write(nullptr, text);

    CBinaryVectorInput in;
    // The input points into these bytes instead of copying them, so they need a name and must
    // outlive the reads.
    const Bytes bytes = Written(out);
    in.SetData({bytes.data(), bytes.size()});
    std::wstring back;
    ASSERT_TRUE(in.Read(nullptr, back));
    ASSERT_EQ(back.size(), 5000u + 2 * 715u);
    size_t j = 0;
    for (int i = 0; i < 5000; ++i) {
        ASSERT_EQ(back[j++], static_cast<wchar_t>(L'A' + i % 26));
        if (i % 7 == 0) {
            // 0x10437 less 0x10000 is 0x437: the upper ten bits are 1, giving D801, and the lower
            // ten are 0x37, giving DC37.
            ASSERT_EQ(back[j++], static_cast<wchar_t>(0xD801));
            ASSERT_EQ(back[j++], static_cast<wchar_t>(0xDC37));
        }
    }
    // Nothing is left over, so the prefix matched the units that were written.
    EXPECT_EQ(in.GetBuffer()->GetCurrent(), in.GetBuffer()->GetEnd());
}

// One field of the multi-field fixture: how to write it, how to read and check it back.
struct Field {
    const char* name;
    std::function<void(CBinaryVectorOutput&)> write;
    // A wrong value is reported through EXPECT and still returns true. The truncation tests rely
    // on this, because they look for the first field whose read fails and not for one that
    // differs.
    std::function<bool(CBinaryVectorInput&)> readAndCheck;  // false: the read failed
};

// Makes a field for any type whose Write and Read mirror each other. Both functions hold their own
// copy of the value, so one Field can be run against many streams.
template <typename T>
Field Plain(const char* name, T value) {
    return {name, [value](CBinaryVectorOutput& out) { out.Write(nullptr, value); },
            [value](CBinaryVectorInput& in) {
                T back{};
                if (!in.Read(nullptr, back)) return false;
                EXPECT_EQ(back, value);
                return true;
            }};
}

// The order is part of the fixture, since tests compare positions in this list with offsets in the
// bytes. One pass writes 109 bytes.
std::vector<Field> Fixture() {
    std::wstring wide = L"W\u00e9";
    // The pair goes in as two elements, even with a 32-bit wchar_t, because that is how the reader
    // returns it; a single element would not compare equal after the round trip.
    wide.push_back(static_cast<wchar_t>(0xD83C));
    wide.push_back(static_cast<wchar_t>(0xDFED));
    std::vector<Field> fields = {
        Plain("bool", true),
        Plain("uint8", uint8_t{200}),
        Plain("int16", int16_t{-12345}),
        Plain("uint16", uint16_t{54321}),
        Plain("int32", int32_t{-2000000000}),
        Plain("uint32", uint32_t{4000000000u}),
        Plain("int64", std::numeric_limits<int64_t>::min()),
        Plain("uint64", std::numeric_limits<uint64_t>::max()),
        Plain("float", -1.5f),
        Plain("double", 3.141592653589793),
        Plain("string", std::string("Hub M\xc3\xbcnchen")),
        Plain("empty string", std::string()),
        Plain("wstring", wide),
    };
    fields.push_back({"collection",
                      [](CBinaryVectorOutput& out) {
                          out.BeginCollection("items", 2);
                          for (uint16_t i = 1; i <= 2; ++i) {
                              out.BeginObject(nullptr, 0);
                              out.Write(nullptr, i);
                              out.End(0);
                          }
                          out.End(0);
                      },
                      [](CBinaryVectorInput& in) {
                          // Starts at a value other than the expected one, so that a count left
                          // unset would show.
                          size_t count = 99;
                          if (!in.BeginCollection("items", count)) return false;
                          EXPECT_EQ(count, 2u);
                          for (uint16_t i = 1; i <= 2; ++i) {
                              uint32_t version = 5;
                              EXPECT_TRUE(in.BeginObject(nullptr, version));
                              uint16_t value = 0;
                              // Leaves the collection open. The callers stop at the first failed
                              // field and take a new input for the next attempt, so the open level
                              // affects nothing else.
                              if (!in.Read(nullptr, value)) return false;
                              EXPECT_EQ(value, i);
                              in.End(0);
                          }
                          uint32_t version = 0;
                          EXPECT_FALSE(in.BeginObject(nullptr, version));  // no element left
                          return in.End(0);
                      }});
    // Has to stay the last field: reading it shortens the buffer to the embedded bytes and leaves
    // the position at their start, so a field behind it could not be read.
    fields.push_back({"serialized",
                      [](CBinaryVectorOutput& out) {
                          static const uint8_t kEmbedded[] = {'{', '}', 0x00};
                          // The producer returns a reference, so the span and its bytes must
                          // outlive the call; static storage ensures that.
                          static const DataSpan kSpan{kEmbedded, sizeof kEmbedded};
                          // Nothing is captured, as both names are static, but the [&] matters: a
                          // lambda with an empty [] would convert to a function pointer and from
                          // there to bool.
                          out.Write(nullptr, [&]() -> const DataSpan& { return kSpan; });
                      },
                      [](CBinaryVectorInput& in) {
                          Bytes got;
                          const bool read = in.Read(nullptr, [&](const DataSpan& span) {
                              // Copies the bytes, because the span points into the input's data.
                              got.assign(span.data, span.data + span.size);
                          });
                          if (read) {
                              EXPECT_EQ(got, (Bytes{'{', '}', 0x00}));
                          }
                          return read;
                      }});
    return fields;
}

TEST(BinaryVectorInput, ReadsBackEveryFieldOfAMultiFieldPayload) {
    const std::vector<Field> fields = Fixture();
    CBinaryVectorOutput out;
    for (const Field& field : fields) field.write(out);
    const Bytes bytes = Written(out);

    CBinaryVectorInput in;
    EXPECT_EQ(in.SetData({bytes.data(), bytes.size()}), bytes.size());
    for (const Field& field : fields) {
        SCOPED_TRACE(field.name);
        EXPECT_TRUE(field.readAndCheck(in));
    }
    // Compares the end and not the position, which stays at the start of the embedded bytes after
    // the last field. The end is unchanged since those bytes are the last of the payload.
    EXPECT_EQ(in.GetBuffer()->GetEnd(), bytes.data() + bytes.size());
}

// Cuts the payload at every length, the full one included, and expects every field before the cut
// to read and the first incomplete one to fail.
TEST(BinaryVectorInput, EveryTruncationFailsAtTheFieldItCuts) {
    const std::vector<Field> fields = Fixture();
    CBinaryVectorOutput out;
    std::vector<size_t> ends;  // offset just past each field
    for (const Field& field : fields) {
        field.write(out);
        ends.push_back(out.GetBuffer()->GetTarget()->size());
    }
    const Bytes bytes = Written(out);

    for (size_t length = 0; length <= bytes.size(); ++length) {
        SCOPED_TRACE("truncated to " + std::to_string(length) + " bytes");
        // A heap block of exactly length bytes, so that a read beyond it is caught.
        const std::unique_ptr<uint8_t[]> cut(new uint8_t[length == 0 ? 1 : length]);
        std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length), cut.get());
        CBinaryVectorInput in;
        in.SetData({cut.get(), length});
        // The number of fields stands for "none failed", which is expected at full length alone.
        size_t firstFailure = fields.size();
        for (size_t i = 0; i < fields.size(); ++i) {
            if (!fields[i].readAndCheck(in)) {
                firstFailure = i;
                break;
            }
        }
        // Counts the fields that lie wholly inside the cut, which is also the index of the first
        // one that does not. Cut to 50 bytes, ten fields are whole, as the double ends at 42, and
        // "string", which would end at 62, is the one to fail.
        size_t expected = 0;
        while (expected < ends.size() && ends[expected] <= length) ++expected;
        ASSERT_EQ(firstFailure, expected)
            << "failed at "
            << (firstFailure < fields.size() ? fields[firstFailure].name : "nothing");
        // A failed read must not move the position past the end either.
        EXPECT_LE(in.GetBuffer()->GetCurrent(), cut.get() + length);
    }
}

// The streams reach their embedded buffers without the interface; a caller's buffer gets every
// byte through it. Both ways must give the same bytes, values and failures.
TEST(BinaryVectorStreams, ACallersBufferSeesTheSameBytesAndFailures) {
    const std::vector<Field> fields = Fixture();
    CBinaryVectorOutput embedded;
    CBinaryVectorOutput through;
    COutputStreamBuffer callersOutput;
    // Must come before the writes, which go to whichever buffer is set at that time.
    through.SetBuffer(&callersOutput);
    for (const Field& field : fields) {
        field.write(embedded);
        field.write(through);
    }
    const Bytes bytes = Written(embedded);
    ASSERT_EQ(*callersOutput.GetTarget(), bytes);

    for (size_t length = 0; length <= bytes.size(); ++length) {
        SCOPED_TRACE("truncated to " + std::to_string(length) + " bytes");
        auto firstFailure = [&](CBinaryVectorInput& in) {
            in.SetData({bytes.data(), length});
            for (size_t i = 0; i < fields.size(); ++i) {
                if (!fields[i].readAndCheck(in)) return i;
            }
            return fields.size();
        };
        // New inputs for each length, so that a collection left open by a failed read does not
        // reach the next round.
        CBinaryVectorInput direct;
        CBinaryVectorInput viaCaller;
        CInputStreamBuffer callersInput;
        viaCaller.SetBuffer(&callersInput);
        ASSERT_EQ(firstFailure(direct), firstFailure(viaCaller));
        // Also compares how far each input got, since equal indexes alone would not show a prefix
        // consumed on one way only.
        EXPECT_EQ(direct.GetBuffer()->GetCurrent() - bytes.data(),
                  callersInput.GetCurrent() - bytes.data());
    }
}

TEST(BinaryVectorOutput, WideTextWithPairsMatchesThroughEitherBuffer) {
    // Pairs turn up at the start, in the middle and at the end of texts of many lengths.
    for (size_t length : {1u, 2u, 7u, 8u, 9u, 31u, 4097u}) {
        // For length 1 the three places are the same, and the text consists of the pair alone.
        for (size_t at : {size_t{0}, length / 2, length - 1}) {
            std::wstring text(length, L'x');
            // Puts a character above 0x7F at the mirrored place. This has to precede the
            // replacement: where both places coincide, as in the middle of seven elements, the
            // pair then wins and stays whole.
            text[length - 1 - at] = static_cast<wchar_t>(0xE9);
            text.replace(at, 1, testsupport::Astral(0x1F600));
            CBinaryVectorOutput embedded;
            CBinaryVectorOutput through;
            COutputStreamBuffer callers;
            through.SetBuffer(&callers);
            Bytes target = {0xEE};  // output goes after what the target already holds
            embedded.SetTarget(&target);
            embedded.Write(nullptr, text);
            through.Write(nullptr, text);
            // Leaves out the 0xEE that the target held before; the caller's buffer began empty.
            ASSERT_EQ(Bytes(target.begin() + 1, target.end()), *callers.GetTarget())
                << "length " << length << ", pair at " << at;
        }
    }
}

TEST(BinaryVectorInput, FailedReadsLeaveTheValueAndPositionAlone) {
    // One byte less than the eight that a count, a 64-bit number, a double or a text's length
    // takes, so each of these reads fails at its first step.
    const Bytes seven(7, 0x11);
    CBinaryVectorInput in;
    in.SetData({seven.data(), seven.size()});
    size_t count = 42;
    EXPECT_FALSE(in.BeginCollection("c", count));
    EXPECT_EQ(count, 42u);
    uint64_t u64 = 1;
    int64_t i64 = 2;
    double d = 3;
    std::string s = "keep";
    std::wstring w = L"keep";
    EXPECT_FALSE(in.Read(nullptr, u64));
    EXPECT_FALSE(in.Read(nullptr, i64));
    EXPECT_FALSE(in.Read(nullptr, d));
    EXPECT_FALSE(in.Read(nullptr, s));
    EXPECT_FALSE(in.Read(nullptr, w));
    EXPECT_EQ(u64, 1u);
    EXPECT_EQ(i64, 2);
    EXPECT_EQ(d, 3.0);
    EXPECT_EQ(s, "keep");
    EXPECT_EQ(w, L"keep");
    EXPECT_EQ(in.GetBuffer()->GetCurrent(), seven.data());
    uint32_t u32 = 0;
    // Four of the seven bytes suffice here, which shows that the failures consumed nothing and do
    // not block later reads.
    EXPECT_TRUE(in.Read(nullptr, u32));
    EXPECT_EQ(u32, 0x11111111u);
}

// A count of zero is valid: the collection opens, refuses any element and can be closed.
TEST(BinaryVectorInput, EmptyCollectionHasNoElement) {
    const Bytes zeros(8, 0);
    CBinaryVectorInput in;
    in.SetData({zeros.data(), zeros.size()});
    size_t count = 42;
    ASSERT_TRUE(in.BeginCollection("c", count));
    EXPECT_EQ(count, 0u);
    uint32_t version = 0;
    EXPECT_FALSE(in.BeginObject(nullptr, version));
    EXPECT_TRUE(in.End(0));
    EXPECT_TRUE(in.BeginObject(nullptr, version));  // the stack is empty again
}

// The version given to the writer is dropped, so the payload is the single byte 1. The reader has
// nothing to take a version from and sets 0 over the caller's 9.
TEST(BinaryVectorInput, VersionIsAlwaysZero) {
    CBinaryVectorOutput out;
    out.BeginObject("o", 9);
    out.Write(nullptr, uint8_t{1});
    out.End(0);
    const Bytes bytes = Written(out);
    EXPECT_EQ(bytes, (Bytes{1}));
    CBinaryVectorInput in;
    in.SetData({bytes.data(), bytes.size()});
    uint32_t version = 9;
    EXPECT_TRUE(in.BeginObject("o", version));
    EXPECT_EQ(version, 0u);
}

// Each length far exceeds the four bytes behind it. They also catch arithmetic that wraps: 2^63
// units of two bytes come to 0 in 64 bits, and 2^32 cut to 32 bits is 0 too, so either would look
// like a text that fits.
TEST(BinaryVectorInput, OverLongLengthsFailWithoutAllocating) {
    const uint64_t lengths[] = {uint64_t{1} << 32, uint64_t{1} << 40, uint64_t{1} << 62,
                                uint64_t{1} << 63, std::numeric_limits<uint64_t>::max()};
    for (const uint64_t length : lengths) {
        SCOPED_TRACE(length);
        Bytes bytes = LittleEndian64(length);
        bytes.insert(bytes.end(), {'a', 0, 'b', 0});

        CBinaryVectorInput in;
        in.SetData({bytes.data(), bytes.size()});
        std::string narrow = "old";
        const size_t narrowCapacity = narrow.capacity();
        EXPECT_FALSE(in.Read(nullptr, narrow));
        EXPECT_EQ(narrow, "old");
        // An unchanged capacity shows that the length was checked before the string was made to
        // grow.
        EXPECT_EQ(narrow.capacity(), narrowCapacity);
        // The length stays consumed; the bytes behind it do not.
        EXPECT_EQ(in.GetBuffer()->GetCurrent(), bytes.data() + 8);

        // Handing over the same bytes again rewinds the input, as the failed read left it behind
        // the prefix.
        in.SetData({bytes.data(), bytes.size()});
        std::wstring wide = L"old";
        const size_t wideCapacity = wide.capacity();
        EXPECT_FALSE(in.Read(nullptr, wide));
        EXPECT_EQ(wide, L"old");
        EXPECT_EQ(wide.capacity(), wideCapacity);

        in.SetData({bytes.data(), bytes.size()});
        bool called = false;
        EXPECT_FALSE(in.Read(nullptr, [&](const DataSpan&) { called = true; }));
        EXPECT_FALSE(called);
        // The buffer is limited to the embedded bytes only when the length fits, so here its size
        // is the full one.
        EXPECT_EQ(in.GetBuffer()->GetSize(), bytes.size());
    }
}

// A text may use up exactly what remains and no more. For wide texts the units count double: three
// units need six bytes, so five are not enough, and two units do not fit in three.
TEST(BinaryVectorInput, LengthsAtTheEdgeOfTheRemainingBytes) {
    struct Case {
        const char* what;
        uint64_t length;
        size_t trailing;  // bytes after the length prefix
        bool wide;
        bool expected;
    };
    const Case cases[] = {
        {"narrow, exactly what remains", 3, 3, false, true},
        {"narrow, one byte short", 4, 3, false, false},
        {"wide, exactly what remains", 2, 4, true, true},
        {"wide, an odd byte short", 2, 3, true, false},
        {"wide, one unit short", 3, 5, true, false},
        {"empty, nothing behind", 0, 0, false, true},
        {"wide empty, nothing behind", 0, 0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes = LittleEndian64(c.length);
        for (size_t i = 0; i < c.trailing; ++i) bytes.push_back(static_cast<uint8_t>('a' + i));
        CBinaryVectorInput in;
        in.SetData({bytes.data(), bytes.size()});
        if (c.wide) {
            // Starts with one character, so that reading an empty text has to clear it to pass.
            std::wstring value = L"x";
            EXPECT_EQ(in.Read(nullptr, value), c.expected);
            if (c.expected) {
                EXPECT_EQ(value.size(), c.length);
            }
        } else {
            std::string value = "x";
            EXPECT_EQ(in.Read(nullptr, value), c.expected);
            if (c.expected) {
                EXPECT_EQ(value.size(), c.length);
            }
        }
    }
}

TEST(BinaryVectorInput, ReadsWideUnitsLittleEndianFromBytesWrittenByHand) {
    // "Hub M" U+00FC "nchen" with a surrogate pair at the end, as the platform sends it.
    Bytes bytes = LittleEndian64(8);
    // The bytes do not come from the writer, so both sides agreeing on a wrong order would show
    // here.
    for (const uint16_t unit : {0x0048, 0x0075, 0x0062, 0x0020, 0x004D, 0x00FC, 0xD83C, 0xDFED}) {
        bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<uint8_t>(unit >> 8));
    }
    bytes.push_back(0x01);  // a bool after it
    CBinaryVectorInput in;
    in.SetData({bytes.data(), bytes.size()});
    std::wstring text;
    ASSERT_TRUE(in.Read(nullptr, text));
    const std::wstring expected = {L'H',
                                   L'u',
                                   L'b',
                                   L' ',
                                   L'M',
                                   static_cast<wchar_t>(0xFC),
                                   static_cast<wchar_t>(0xD83C),
                                   static_cast<wchar_t>(0xDFED)};
    EXPECT_EQ(text, expected);
    bool flag = false;
    // Succeeds with the right value only if the text took its 8 + 16 bytes exactly.
    EXPECT_TRUE(in.Read(nullptr, flag));
    EXPECT_TRUE(flag);
}

TEST(BinaryVectorInput, BoolBytesOtherThanZeroAndOneReadAsTrue) {
    const Bytes bytes = {0x00, 0x01, 0x02, 0xFF};
    CBinaryVectorInput in;
    in.SetData({bytes.data(), bytes.size()});
    const bool expected[] = {false, true, true, true};
    for (const bool e : expected) {
        // Starts as the opposite of the expected value, so that a read which leaves it alone is
        // noticed.
        bool value = !e;
        EXPECT_TRUE(in.Read(nullptr, value));
        EXPECT_EQ(value, e);
    }
}

TEST(BinaryVectorInput, DateTimeAndGuidAreNotCarried) {
    // More than enough bytes for either type, so the refusal comes from the type and not from a
    // lack of data.
    const Bytes bytes(32, 0x01);
    CBinaryVectorInput in;
    in.SetData({bytes.data(), bytes.size()});
    BM::CDateTime time;
    time.SetNanoseconds(5);
    BM::CGuid guid;
    EXPECT_FALSE(in.Read(nullptr, time));
    EXPECT_FALSE(in.Read(nullptr, guid));
    EXPECT_EQ(time.GetNanoseconds(), 5);
    EXPECT_TRUE(guid.IsNull());
    EXPECT_EQ(in.GetBuffer()->GetCurrent(), bytes.data());
}

TEST(BinaryVectorInput, SerializedDataLimitsTheBufferToTheEmbeddedBytes) {
    Bytes bytes = LittleEndian64(3);
    // Two bytes follow the three embedded ones. They make the last read meaningful: after 'a' four
    // bytes would remain in the whole payload, enough for a uint32_t, but only 'b' and 'c' lie
    // within the limit.
    bytes.insert(bytes.end(), {'a', 'b', 'c', 0x7F, 0x7F});
    CBinaryVectorInput in;
    in.SetData({bytes.data(), bytes.size()});
    // The lambda holds a copy of this pointer, so a count of 1 afterwards proves that no copy of
    // the consumer is left in the stream.
    auto token = std::make_shared<int>(0);
    DataSpan seen;
    EXPECT_TRUE(in.Read(nullptr, [&seen, token](const DataSpan& span) { seen = span; }));
    EXPECT_EQ(token.use_count(), 1);  // the consumer was released
    EXPECT_EQ(seen.data, bytes.data() + 8);
    EXPECT_EQ(seen.size, 3u);
    CV::IInputStreamBuffer& buffer = *in.GetBuffer();
    // The size runs from the beginning of the buffer and so includes the prefix that was already
    // read.
    EXPECT_EQ(buffer.GetSize(), 8u + 3u);
    EXPECT_EQ(buffer.GetCurrent(), bytes.data() + 8);
    // Later reads see the embedded bytes, not what followed them.
    uint8_t byte = 0;
    EXPECT_TRUE(in.Read(nullptr, byte));
    EXPECT_EQ(byte, 'a');
    uint32_t beyond = 0;
    EXPECT_FALSE(in.Read(nullptr, beyond));
}

TEST(BinaryVectorInput, EmptySerializedDataGivesANullSpan) {
    const Bytes bytes = LittleEndian64(0);
    CBinaryVectorInput in;
    in.SetData({bytes.data(), bytes.size()});
    // Starts as a span that is not null, so the null checked below must have come from the
    // consumer's call.
    DataSpan seen{bytes.data(), 1};
    EXPECT_TRUE(in.Read(nullptr, [&](const DataSpan& span) { seen = span; }));
    EXPECT_EQ(seen.data, nullptr);
    EXPECT_EQ(seen.size, 0u);
}

// Three bytes cannot hold a length, so the read fails before there is a span to pass on. The
// consumer must be let go on this path as well.
TEST(BinaryVectorInput, ConsumerIsReleasedUncalledWhenTheLengthFails) {
    const Bytes bytes = {1, 2, 3};
    CBinaryVectorInput in;
    in.SetData({bytes.data(), bytes.size()});
    auto token = std::make_shared<int>(0);
    bool called = false;
    EXPECT_FALSE(in.Read(nullptr, [&called, token](const DataSpan&) { called = true; }));
    EXPECT_FALSE(called);
    EXPECT_EQ(token.use_count(), 1);
}

// The two sides differ in what is done by the time of the throw. The writer calls its producer
// first and so leaves the output empty; the reader has already taken the length and set the limit,
// giving 8 + 2 = 10 of the 11 bytes.
TEST(BinaryVectorStreams, EmptyCallablesThrowBadFunctionCall) {
    CBinaryVectorOutput out;
    EXPECT_THROW(out.Write(nullptr, std::function<const DataSpan&()>()), std::bad_function_call);
    EXPECT_TRUE(out.GetBuffer()->IsEmpty());  // before anything was written

    const Bytes bytes = {2, 0, 0, 0, 0, 0, 0, 0, 'x', 'y', 'z'};
    CBinaryVectorInput in;
    in.SetData({bytes.data(), bytes.size()});
    EXPECT_THROW(in.Read(nullptr, std::function<void(const DataSpan&)>()), std::bad_function_call);
    EXPECT_EQ(in.GetBuffer()->GetSize(), 10u);  // length consumed and buffer limited
}

TEST(BinaryVectorStreams, SerializedDataRoundTripAndProducerRelease) {
    const Bytes payload = {0, 1, 2, 250};
    const DataSpan span{payload.data(), payload.size()};
    auto token = std::make_shared<int>(0);
    int calls = 0;
    CBinaryVectorOutput out;
    // The producer is called once and then released, as the counter and the token show. It returns
    // a reference to a span declared outside it, which outlives the call.
    out.Write(nullptr, [&span, &calls, token]() -> const DataSpan& {
        ++calls;
        return span;
    });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(token.use_count(), 1);
    Bytes expected = LittleEndian64(4);
    expected.insert(expected.end(), payload.begin(), payload.end());
    EXPECT_EQ(Written(out), expected);

    static const DataSpan kEmpty{};
    // Wrapped: a lambda without captures would also convert to bool and pick that slot.
    out.Write(nullptr,
              std::function<const DataSpan&()>([]() -> const DataSpan& { return kEmpty; }));
    // An empty span adds its zero length and nothing more.
    EXPECT_EQ(Written(out).size(), expected.size() + 8);
}

// New bytes close the collections that are open: the first payload's collection has every
// element read, which would refuse another element object, yet the next payload's top level
// and collection read whole.
TEST(BinaryVectorInput, NewBytesCloseTheOpenCollections) {
    for (const test::Handover& handover : test::kHandovers) {
        SCOPED_TRACE(handover);
        CBinaryVectorInput in;
        test::BytesHandler hand(in);
        // Held by pointer so that the first payload can be freed once the next is handed over; the
        // streams must not need it from then on.
        auto first = std::make_unique<Bytes>(
            test::BinaryVectorBytes().Count(1).Wide(u"the first payload's element").Take());
        Bytes next = test::BinaryVectorBytes()
                         .Count(2)
                         .Wide(u"the next payload's first")
                         .Wide(u"the next payload's second")
                         .Take();
        hand.Hand(handover.first, *first);
        uint32_t version = 0;
        size_t count = 0;
        std::wstring text;
        ASSERT_TRUE(in.BeginCollection("c", count));
        ASSERT_TRUE(in.BeginObject("e", version));
        ASSERT_TRUE(in.Read(nullptr, text));
        ASSERT_TRUE(in.End(0));
        // The only element is used up and the collection is left open on purpose. If this state
        // survived the handover, the next payload's first object would be refused.
        ASSERT_FALSE(in.BeginObject("e", version));

        hand.Hand(handover.next, next);
        first.reset();
        // Clearing supplies no bytes, so a read has to fail first, and the next payload is then
        // handed over in a second step.
        if (handover.next == test::Way::kClear) {
            EXPECT_FALSE(in.Read(nullptr, text));
            hand.Hand(test::Way::kBufferSetData, next);
        }
        EXPECT_TRUE(in.BeginObject("Payload", version));
        ASSERT_TRUE(in.BeginCollection("c", count));
        EXPECT_EQ(count, 2u);
        for (const wchar_t* expected :
             {L"the next payload's first", L"the next payload's second"}) {
            EXPECT_TRUE(in.BeginObject("e", version));
            EXPECT_TRUE(in.Read(nullptr, text));
            EXPECT_EQ(text, expected);
            EXPECT_TRUE(in.End(0));
        }
        EXPECT_FALSE(in.BeginObject("e", version));
        // The reader accepts the number of elements that were completed, as the writer does; the
        // call after it closes the outer object.
        EXPECT_TRUE(in.End(2));
        EXPECT_TRUE(in.End(0));
    }
}

TEST(BinaryVectorInput, ReadsThroughACallersBuffer) {
    const Bytes bytes = {0x2A};
    CInputStreamBuffer callers;
    CBinaryVectorInput in;
    in.SetBuffer(&callers);
    EXPECT_EQ(in.GetBuffer(), &callers);
    // SetData passes the bytes on to the buffer that is set, so the caller's buffer begins at
    // them.
    EXPECT_EQ(in.SetData({bytes.data(), bytes.size()}), 1u);
    EXPECT_EQ(callers.GetBegin(), bytes.data());
    uint8_t value = 0;
    EXPECT_TRUE(in.Read(nullptr, value));
    EXPECT_EQ(value, 0x2A);
    // A null buffer brings the input back to one of its own, so GetBuffer does not return null
    // afterwards.
    in.SetBuffer(nullptr);
    EXPECT_NE(in.GetBuffer(), nullptr);
}

}  // namespace
