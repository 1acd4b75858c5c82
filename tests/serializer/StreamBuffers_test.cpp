/*
 * Pins the binary layout of the four stream interfaces and the behaviour of the two byte buffers
 * beneath them. The slot tests compare each method's table position with a fixed number. The
 * buffer tests cover a reader, which tracks a position over bytes it borrows or copies, and a
 * writer, which appends to its own storage or to a caller's vector. Both keep a vector of their
 * own beside the caller's and fall back to it on Clear or on a null pointer. Failures show in
 * return values and leave the position where it was.
 */
#include "serializer/StreamBuffers.h"

#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include <portway/Stream.h>

#include "support/VtableSlot.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The four tables are binary interface with the host: a reordering must not slip in.
TEST(StreamInterfaceSlots, InputStreamBufferOrder) {
    using I = CV::IInputStreamBuffer;
    // Calls through the interface go by position, so a method added in the middle would shift all
    // that follow. A number here may change only together with the host's side.
    EXPECT_EQ(test::InterfaceSlot(&I::SetData), 1);
    EXPECT_EQ(test::InterfaceSlot(&I::GetData), 2);
    EXPECT_EQ(test::InterfaceSlot(&I::Assign), 3);
    EXPECT_EQ(test::InterfaceSlot(&I::Attach), 4);
    EXPECT_EQ(test::InterfaceSlot(&I::GetVector), 5);
    EXPECT_EQ(test::InterfaceSlot(&I::Clear), 6);
    EXPECT_EQ(test::InterfaceSlot(&I::ReadBytes), 7);
    EXPECT_EQ(test::InterfaceSlot(&I::ReadByte), 8);
    EXPECT_EQ(test::InterfaceSlot(&I::Find), 9);
    EXPECT_EQ(test::InterfaceSlot(&I::GetBegin), 10);
    EXPECT_EQ(test::InterfaceSlot(&I::GetCurrent), 11);
    EXPECT_EQ(test::InterfaceSlot(&I::GetEnd), 12);
    EXPECT_EQ(test::InterfaceSlot(&I::GetSize), 13);
    EXPECT_EQ(test::InterfaceSlot(&I::Limit), 14);
}

TEST(StreamInterfaceSlots, OutputStreamBufferOrder) {
    using I = CV::IOutputStreamBuffer;
    EXPECT_EQ(test::InterfaceSlot(&I::SetTarget), 1);
    EXPECT_EQ(test::InterfaceSlot(&I::GetTarget), 2);
    EXPECT_EQ(test::InterfaceSlot(&I::Clear), 3);
    EXPECT_EQ(test::InterfaceSlot(&I::Reserve), 4);
    EXPECT_EQ(test::InterfaceSlot(&I::WriteString), 5);
    EXPECT_EQ(test::InterfaceSlot(&I::WriteText), 6);
    EXPECT_EQ(test::InterfaceSlot(&I::WriteBytes), 7);
    EXPECT_EQ(test::InterfaceSlot(&I::WriteByte), 8);
    EXPECT_EQ(test::InterfaceSlot(&I::IsEmpty), 9);
}

// Read is overloaded, so its address is ambiguous until a cast names one signature. This alias
// spells that signature for a value type and adds the reference itself.
template <typename T>
using ReadSlot = bool (CV::IInputStream::*)(const char*, T&);
// Here T is the complete parameter type, because class types are passed as const references and
// numbers by value.
template <typename T>
using WriteSlot = void (CV::IOutputStream::*)(const char*, T);

TEST(StreamInterfaceSlots, InputStreamOrder) {
    using I = CV::IInputStream;
    EXPECT_EQ(test::InterfaceSlot(&I::SetBuffer), 1);
    EXPECT_EQ(test::InterfaceSlot(&I::GetBuffer), 2);
    EXPECT_EQ(test::InterfaceSlot(&I::SetData), 3);
    EXPECT_EQ(test::InterfaceSlot(&I::BeginObject), 4);
    EXPECT_EQ(test::InterfaceSlot(&I::BeginCollection), 5);
    EXPECT_EQ(test::InterfaceSlot(&I::End), 6);
    using Consumer = bool (I::*)(const char*, std::function<void(const DataSpan&)>);
    // The callback overload takes a std::function by value instead of a reference to a value, so
    // it does not fit ReadSlot and needs an alias of its own.
    EXPECT_EQ(test::InterfaceSlot(static_cast<Consumer>(&I::Read)), 7);
    EXPECT_EQ(test::InterfaceSlot(static_cast<ReadSlot<BM::CDateTime>>(&I::Read)), 8);
    EXPECT_EQ(test::InterfaceSlot(static_cast<ReadSlot<BM::CGuid>>(&I::Read)), 9);
    EXPECT_EQ(test::InterfaceSlot(static_cast<ReadSlot<std::wstring>>(&I::Read)), 10);
    EXPECT_EQ(test::InterfaceSlot(static_cast<ReadSlot<std::string>>(&I::Read)), 11);
    EXPECT_EQ(test::InterfaceSlot(static_cast<ReadSlot<double>>(&I::Read)), 12);
    EXPECT_EQ(test::InterfaceSlot(static_cast<ReadSlot<float>>(&I::Read)), 13);
    EXPECT_EQ(test::InterfaceSlot(static_cast<ReadSlot<uint64_t>>(&I::Read)), 14);
    EXPECT_EQ(test::InterfaceSlot(static_cast<ReadSlot<int64_t>>(&I::Read)), 15);
    EXPECT_EQ(test::InterfaceSlot(static_cast<ReadSlot<uint32_t>>(&I::Read)), 16);
    EXPECT_EQ(test::InterfaceSlot(static_cast<ReadSlot<int32_t>>(&I::Read)), 17);
    EXPECT_EQ(test::InterfaceSlot(static_cast<ReadSlot<uint16_t>>(&I::Read)), 18);
    EXPECT_EQ(test::InterfaceSlot(static_cast<ReadSlot<int16_t>>(&I::Read)), 19);
    EXPECT_EQ(test::InterfaceSlot(static_cast<ReadSlot<uint8_t>>(&I::Read)), 20);
    EXPECT_EQ(test::InterfaceSlot(static_cast<ReadSlot<bool>>(&I::Read)), 21);
}

TEST(StreamInterfaceSlots, OutputStreamOrder) {
    using I = CV::IOutputStream;
    EXPECT_EQ(test::InterfaceSlot(&I::SetTarget), 1);
    EXPECT_EQ(test::InterfaceSlot(&I::SetBuffer), 2);
    EXPECT_EQ(test::InterfaceSlot(&I::GetBuffer), 3);
    EXPECT_EQ(test::InterfaceSlot(&I::BeginObject), 4);
    EXPECT_EQ(test::InterfaceSlot(&I::BeginCollection), 5);
    EXPECT_EQ(test::InterfaceSlot(&I::End), 6);
    using Producer = void (I::*)(const char*, std::function<const DataSpan&()>);
    // From here on the overloads run in the same type order as the Read ones, so a given type has
    // the same slot number in both interfaces, such as 16 for uint32_t.
    EXPECT_EQ(test::InterfaceSlot(static_cast<Producer>(&I::Write)), 7);
    EXPECT_EQ(test::InterfaceSlot(static_cast<WriteSlot<const BM::CDateTime&>>(&I::Write)), 8);
    EXPECT_EQ(test::InterfaceSlot(static_cast<WriteSlot<const BM::CGuid&>>(&I::Write)), 9);
    EXPECT_EQ(test::InterfaceSlot(static_cast<WriteSlot<const std::wstring&>>(&I::Write)), 10);
    EXPECT_EQ(test::InterfaceSlot(static_cast<WriteSlot<const std::string&>>(&I::Write)), 11);
    EXPECT_EQ(test::InterfaceSlot(static_cast<WriteSlot<double>>(&I::Write)), 12);
    EXPECT_EQ(test::InterfaceSlot(static_cast<WriteSlot<float>>(&I::Write)), 13);
    EXPECT_EQ(test::InterfaceSlot(static_cast<WriteSlot<uint64_t>>(&I::Write)), 14);
    EXPECT_EQ(test::InterfaceSlot(static_cast<WriteSlot<int64_t>>(&I::Write)), 15);
    EXPECT_EQ(test::InterfaceSlot(static_cast<WriteSlot<uint32_t>>(&I::Write)), 16);
    EXPECT_EQ(test::InterfaceSlot(static_cast<WriteSlot<int32_t>>(&I::Write)), 17);
    EXPECT_EQ(test::InterfaceSlot(static_cast<WriteSlot<uint16_t>>(&I::Write)), 18);
    EXPECT_EQ(test::InterfaceSlot(static_cast<WriteSlot<int16_t>>(&I::Write)), 19);
    EXPECT_EQ(test::InterfaceSlot(static_cast<WriteSlot<uint8_t>>(&I::Write)), 20);
    EXPECT_EQ(test::InterfaceSlot(static_cast<WriteSlot<bool>>(&I::Write)), 21);
}

TEST(InputStreamBuffer, NewBufferIsEmptyAndReadsFailByResult) {
    CInputStreamBuffer buffer;
    EXPECT_EQ(buffer.GetSize(), 0u);
    EXPECT_EQ(buffer.GetData().data, nullptr);
    EXPECT_EQ(buffer.GetBegin(), nullptr);
    EXPECT_EQ(buffer.GetCurrent(), buffer.GetEnd());
    // The result at the end of the data is 0, which looks the same as a real zero byte. Comparing
    // GetCurrent with GetEnd tells them apart.
    EXPECT_EQ(buffer.ReadByte(), 0u);
    uint8_t byte = 0x5A;
    // A count of zero succeeds even with no data, while a count of one fails and leaves the
    // destination byte as it was.
    EXPECT_TRUE(buffer.ReadBytes(&byte, 0));
    EXPECT_FALSE(buffer.ReadBytes(&byte, 1));
    EXPECT_EQ(byte, 0x5A);
    EXPECT_EQ(buffer.Find(L'a'), nullptr);
    buffer.Limit(0);
    EXPECT_EQ(buffer.GetSize(), 0u);
}

TEST(InputStreamBuffer, SetDataReadsInPlace) {
    const Bytes bytes = {1, 2, 3, 4, 5};
    CInputStreamBuffer buffer;
    // The buffer keeps the caller's pointer, as the address checks show, so the bytes must outlive
    // the reads.
    EXPECT_EQ(buffer.SetData({bytes.data(), bytes.size()}), 5u);
    EXPECT_EQ(buffer.GetBegin(), bytes.data());
    EXPECT_EQ(buffer.GetData().data, bytes.data());
    EXPECT_EQ(buffer.GetData().size, 5u);
    EXPECT_EQ(buffer.GetEnd(), bytes.data() + 5);

    uint8_t out[5] = {};
    EXPECT_EQ(buffer.ReadByte(), 1u);
    EXPECT_TRUE(buffer.ReadBytes(out, 4));  // exactly what remains
    EXPECT_EQ(out[3], 5u);
    EXPECT_EQ(buffer.GetCurrent(), buffer.GetEnd());
    // A failed read at the end must not move the position past it, or the distance to GetEnd would
    // go wrong for later calls.
    EXPECT_FALSE(buffer.ReadBytes(out, 1));
    EXPECT_EQ(buffer.GetCurrent(), buffer.GetEnd());
    EXPECT_EQ(buffer.ReadByte(), 0u);

    // A new span restarts at its first byte.
    EXPECT_EQ(buffer.SetData({bytes.data() + 1, 2}), 2u);
    EXPECT_EQ(buffer.ReadByte(), 2u);
}

TEST(InputStreamBuffer, ReadBytesBeyondTheEndMovesNothing) {
    const Bytes bytes = {1, 2, 3};
    CInputStreamBuffer buffer;
    buffer.SetData({bytes.data(), bytes.size()});
    // Leaves the position at 1 with two bytes remaining, so 3 is the smallest count that has to
    // fail. With the largest size_t, position + count would wrap to 0 and look valid, which is why
    // the count has to be compared with what remains.
    buffer.ReadByte();
    uint8_t out[4] = {9, 9, 9, 9};
    // Counts that would wrap a position + count sum must fail like any other over-long count.
    for (const size_t count : {size_t{3}, size_t{4}, std::numeric_limits<size_t>::max(),
                               std::numeric_limits<size_t>::max() - 1}) {
        SCOPED_TRACE(count);
        EXPECT_FALSE(buffer.ReadBytes(out, count));
        EXPECT_EQ(buffer.GetCurrent(), bytes.data() + 1);
    }
    // The first byte is untouched too: an over-long read does not deliver the part that would have
    // fitted.
    EXPECT_EQ(out[0], 9u);
}

TEST(InputStreamBuffer, NullDataHasNothingToRead) {
    CInputStreamBuffer buffer;
    // A null pointer makes the span empty whatever its size says. The 16 is dropped, and neither
    // ReadBytes nor Find may look at the memory.
    EXPECT_EQ(buffer.SetData({nullptr, 16}), 0u);
    uint8_t byte = 0;
    EXPECT_FALSE(buffer.ReadBytes(&byte, 1));
    EXPECT_EQ(buffer.Find(L'\0'), nullptr);
}

TEST(InputStreamBuffer, LimitShortensOnlyWithinTheData) {
    const Bytes bytes = {1, 2, 3, 4, 5, 6};
    CInputStreamBuffer buffer;
    buffer.SetData({bytes.data(), bytes.size()});
    buffer.ReadByte();
    buffer.ReadByte();

    buffer.Limit(5);  // position 2 + 5 is beyond 6: nothing changes
    EXPECT_EQ(buffer.GetSize(), 6u);
    buffer.Limit(std::numeric_limits<size_t>::max());
    EXPECT_EQ(buffer.GetSize(), 6u);

    // The limit counts from the current position, not from the start: position 2 plus 2 gives a
    // total size of 4. The bytes 5 and 6 still exist in the vector but can no longer be reached.
    buffer.Limit(2);
    EXPECT_EQ(buffer.GetSize(), 4u);
    EXPECT_EQ(buffer.GetEnd(), bytes.data() + 4);
    uint8_t out[3] = {};
    EXPECT_FALSE(buffer.ReadBytes(out, 3));
    EXPECT_TRUE(buffer.ReadBytes(out, 2));
    EXPECT_EQ(out[1], 4u);
    EXPECT_EQ(buffer.ReadByte(), 0u);
}

// The buffer has a vector of its own and can point at an attached one. GetVector names the current
// one, and the steps below follow which of the two that is.
TEST(InputStreamBuffer, AssignCopiesAndAttachDoesNot) {
    Bytes source = {7, 8, 9};
    CInputStreamBuffer buffer;

    EXPECT_EQ(buffer.Assign(source), 3u);
    EXPECT_NE(buffer.GetBegin(), source.data());
    source[0] = 0;  // the copy does not follow the caller's bytes
    EXPECT_EQ(buffer.ReadByte(), 7u);
    std::vector<uint8_t>* own = buffer.GetVector();
    ASSERT_NE(own, &source);

    // Assigning the own storage to itself keeps the bytes and restarts.
    EXPECT_EQ(buffer.Assign(*buffer.GetVector()), 3u);
    EXPECT_EQ(buffer.GetVector(), own);
    EXPECT_EQ(buffer.ReadByte(), 7u);

    // SetData leaves the current vector alone.
    buffer.SetData({source.data(), source.size()});
    // Reads now come from the span while GetVector still returns the own storage, so the two need
    // not describe the same bytes.
    EXPECT_EQ(buffer.GetVector(), own);

    EXPECT_EQ(buffer.Attach(&source), 3u);
    EXPECT_EQ(buffer.GetVector(), &source);
    EXPECT_EQ(buffer.GetBegin(), source.data());

    // Clear does two things: it detaches the caller's vector and empties the own one. The own
    // storage still held the three assigned bytes until here.
    EXPECT_EQ(buffer.Clear(), 0u);
    EXPECT_EQ(buffer.GetVector(), own);
    EXPECT_TRUE(own->empty());
    EXPECT_EQ(buffer.GetSize(), 0u);
    EXPECT_EQ(source.size(), 3u);  // an attached vector is never emptied

    // A null pointer selects the own storage, which is empty by now, hence the size 0.
    EXPECT_EQ(buffer.Attach(nullptr), 0u);
    EXPECT_EQ(buffer.GetVector(), own);
}

TEST(InputStreamBuffer, FindLooksFromTheCurrentByteForByteCodesOnly) {
    const Bytes bytes = {'a', '&', 'b', '&', 0xFF, 0x00};
    CInputStreamBuffer buffer;
    buffer.SetData({bytes.data(), bytes.size()});
    EXPECT_EQ(buffer.Find(L'&'), bytes.data() + 1);
    // Bytes have to be compared as unsigned values. As a negative char, 0xFF would never equal the
    // code 255.
    EXPECT_EQ(buffer.Find(L'\xFF'), bytes.data() + 4);
    EXPECT_EQ(buffer.Find(L'\0'), bytes.data() + 5);
    EXPECT_EQ(buffer.Find(L'z'), nullptr);
    // Codes beyond a byte never match, even the one whose low byte is present.
    EXPECT_EQ(buffer.Find(static_cast<wchar_t>(0x126)), nullptr);
    // Cut down to a byte, this would be 0xFF, which is present at index 4, just as 0x126 would
    // become 0x26, the "&". The code has to be checked against the byte range before it is
    // narrowed.
    EXPECT_EQ(buffer.Find(static_cast<wchar_t>(-1)), nullptr);

    // Moves to index 2, past the first "&", so the search has to find the one at index 3.
    buffer.ReadByte();
    buffer.ReadByte();
    EXPECT_EQ(buffer.Find(L'&'), bytes.data() + 3);
    EXPECT_EQ(buffer.GetCurrent(), bytes.data() + 2);  // position unchanged
}

TEST(OutputStreamBuffer, AppendsToTheOwnStorageOrTheCallersVector) {
    COutputStreamBuffer buffer;
    EXPECT_TRUE(buffer.IsEmpty());
    std::vector<uint8_t>* own = buffer.GetTarget();

    buffer.WriteText("");
    EXPECT_TRUE(buffer.IsEmpty());
    buffer.WriteText(nullptr);
    buffer.WriteByte('\0');
    // The length argument keeps the zero inside the string. WriteString goes by the string's size,
    // whereas WriteText takes a C string and writes no terminator.
    buffer.WriteString(std::string("a\0b", 3));
    buffer.WriteText("cd");
    buffer.WriteBytes("ef", 2);
    buffer.WriteBytes(nullptr, 0);
    // The leading 0 comes from WriteByte, so the empty and the null text before it added nothing,
    // and neither did the null pointer with a count of zero.
    EXPECT_EQ(*own, (Bytes{0, 'a', 0, 'b', 'c', 'd', 'e', 'f'}));

    Bytes caller = {'x'};
    buffer.SetTarget(&caller);
    EXPECT_FALSE(buffer.IsEmpty());  // the caller's bytes count
    EXPECT_EQ(buffer.GetTarget(), &caller);
    buffer.WriteByte('y');
    EXPECT_EQ(caller, (Bytes{'x', 'y'}));
    // While a caller's vector is the target, the own storage keeps its eight bytes. It is emptied
    // only by the Clear below.
    EXPECT_EQ(own->size(), 8u);

    buffer.Clear();
    EXPECT_EQ(buffer.GetTarget(), own);
    EXPECT_TRUE(buffer.IsEmpty());
    EXPECT_EQ(caller, (Bytes{'x', 'y'}));  // Clear empties only the own storage

    buffer.SetTarget(nullptr);
    EXPECT_EQ(buffer.GetTarget(), own);
}

TEST(OutputStreamBuffer, ReserveGrowsToExactlyTheRequestKeepingBytes) {
    COutputStreamBuffer buffer;
    buffer.WriteText("abc");
    const size_t before = buffer.GetTarget()->capacity();
    buffer.Reserve(1);
    // A request below the current capacity neither shrinks nor reallocates.
    EXPECT_EQ(buffer.GetTarget()->capacity(), before);
    buffer.Reserve(1000);
    // The equality relies on the library's vector allocating just what reserve asks for. The
    // standard promises only at least that much.
    EXPECT_EQ(buffer.GetTarget()->capacity(), 1000u);
    EXPECT_EQ(*buffer.GetTarget(), (Bytes{'a', 'b', 'c'}));
}

}  // namespace
