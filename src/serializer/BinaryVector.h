// The binary vector: a positional little-endian form with no names, no object marks and an
// 8-byte count before each collection, string and serialized block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <portway/Stream.h>

#include "serializer/BinaryUnits.h"
#include "serializer/InputStreamBase.h"
#include "serializer/OutputSink.h"
#include "serializer/StreamBuffers.h"

// One open collection. Only elements that are objects are counted: an element is complete when
// the End that brings depth back to 0 is seen.
struct BinaryVectorFrame {
    size_t total = 0;
    size_t remaining = 0;  // elements not yet completed
    size_t depth = 0;      // 0 between elements, 1 inside an element object, more when nested
};

// The open collections, innermost last: a vector, so that the object marks reach the last frame
// in a load or two. Emptied between payloads; a deep nesting's storage is not kept.
using BinaryVectorFrames = std::vector<BinaryVectorFrame>;
inline void LeaveFrames(BinaryVectorFrames& frames) noexcept {
    constexpr size_t kKeptFrames = 64;
    if (frames.capacity() > kKeptFrames) {
        BinaryVectorFrames().swap(frames);
    } else {
        frames.clear();
    }
}

// Reads in place from the buffer in use. A failed read leaves the position before the failing
// part; a length prefix already read stays consumed. Every length is checked against the bytes
// that remain before anything is allocated.
class CBinaryVectorInput final : public CInputStreamBase {
public:
    CBinaryVectorInput();
    ~CBinaryVectorInput() override;

    CBinaryVectorInput(const CBinaryVectorInput&) = delete;
    CBinaryVectorInput& operator=(const CBinaryVectorInput&) = delete;

    // Inline (with End), so that a converter that knows the stream's type needs no call per
    // element object.
    bool BeginObject(const char*, uint32_t& version) override {  // version is always 0
        version = 0;
        if (!InCollection()) return true;
        BinaryVectorFrame& frame = frames_.back();
        if (frame.depth == 0 && frame.remaining == 0) return false;
        ++frame.depth;
        return true;
    }
    bool BeginCollection(const char* name, size_t& count) override;
    bool End(size_t) override {
        if (!InCollection()) return true;
        BinaryVectorFrame& frame = frames_.back();
        if (frame.depth == 0) {
            frames_.pop_back();
        } else if (frame.remaining != 0) {
            if (--frame.depth == 0) --frame.remaining;
        }
        return true;
    }

    // Limits the buffer to the embedded bytes: serialized data is the last item readable.
    bool Read(const char* name, std::function<void(const DataSpan&)> consumer) override;
    bool Read(const char* name, BM::CDateTime& value) override;  // not carried: false
    bool Read(const char* name, BM::CGuid& value) override;      // not carried: false
    // Inline, so that the field loops that know the stream's type need no call per text.
    bool Read(const char*, std::wstring& value) override {
        if (CInputStreamBuffer* direct = Direct()) {
            // The embedded buffer, read in place.
            const uint8_t* prefix = direct->Take(8);
            if (prefix == nullptr) return false;
            const auto length = BinaryUnits::DecodeLittle<uint64_t>(prefix);
            // Compared as units, not as 2 * length bytes, which would wrap from 2^63 on.
            if (length > direct->Left() / 2) return false;
            const auto units = static_cast<size_t>(length);
            if (units == 0) {
                value.clear();
                return true;
            }
            BinaryUnits::AssignUnits(value, direct->Take(2 * units), units);
            return true;
        }
        return ReadWideThroughBuffer(value);
    }
    bool Read(const char* name, std::string& value) override;
    bool Read(const char* name, double& value) override;
    bool Read(const char* name, float& value) override;
    bool Read(const char* name, uint64_t& value) override;
    bool Read(const char* name, int64_t& value) override;
    bool Read(const char* name, uint32_t& value) override;
    bool Read(const char* name, int32_t& value) override;
    bool Read(const char* name, uint16_t& value) override;
    bool Read(const char* name, int16_t& value) override;
    bool Read(const char* name, uint8_t& value) override;
    // The writer produces only 0 and 1; any other byte is taken as true.
    bool Read(const char*, bool& value) override {
        if (CInputStreamBuffer* direct = Direct()) {
            const uint8_t* at = direct->Take(1);
            if (at == nullptr) return false;
            value = *at != 0;
            return true;
        }
        return ReadBoolThroughBuffer(value);
    }

protected:
    void LeaveAll() override { LeaveFrames(frames_); }

private:
    // True while a collection is open. New bytes in the buffer since the outermost one began
    // close them all: their counts belong to the old bytes.
    bool InCollection() {
        if (frames_.empty()) return false;
        if (BytesMoved()) [[unlikely]] {
            LeaveFrames(frames_);
            return false;
        }
        return true;
    }
    bool ReadLength(uint64_t& length);
    // Through a caller's buffer, kept apart from the in-place paths.
    [[gnu::noinline]] bool ReadWideThroughBuffer(std::wstring& value);
    bool ReadBoolThroughBuffer(bool& value);
    size_t Remaining() const;

    // Emptied by End, by BeginPayload and by new bytes in the buffer.
    BinaryVectorFrames frames_;
};

// Writes through the buffer in use, each value encoded once into the sink; fails only through
// element counting (and memory).
class CBinaryVectorOutput final : public CV::IOutputStream {
public:
    CBinaryVectorOutput();
    ~CBinaryVectorOutput() override;

    CBinaryVectorOutput(const CBinaryVectorOutput&) = delete;
    CBinaryVectorOutput& operator=(const CBinaryVectorOutput&) = delete;

    // Both empty the collection stack.
    void SetTarget(std::vector<uint8_t>* target) override;
    void SetBuffer(CV::IOutputStreamBuffer* buffer) override;  // null: the embedded buffer
    CV::IOutputStreamBuffer* GetBuffer() override;

    // Inline (with End), as the input's.
    bool BeginObject(const char*, uint32_t) override {  // version is not stored
        if (frames_.empty()) return true;
        BinaryVectorFrame& frame = frames_.back();
        if (frame.depth == 0 && frame.remaining == 0) return false;  // every element written
        ++frame.depth;
        return true;
    }
    bool BeginCollection(const char* name, size_t count) override;
    // count 0 accepts any ending; otherwise the closed collection must hold exactly count
    // completed elements.
    bool End(size_t count) override {
        if (frames_.empty()) return true;
        BinaryVectorFrame& frame = frames_.back();
        if (frame.depth == 0) return CloseCollection(count);
        if (frame.remaining == 0) return false;
        if (--frame.depth == 0) --frame.remaining;
        return true;
    }

    void Write(const char* name, std::function<const DataSpan&()> producer) override;
    void Write(const char* name, const BM::CDateTime& value) override;  // not carried: nothing
    void Write(const char* name, const BM::CGuid& value) override;      // not carried: nothing
    // UTF-16 code units; an element above 0xFFFF is written as its surrogate pair (two units).
    // Inline, so that the field loops that know the stream's type need no call per text.
    [[gnu::always_inline]] void Write(const char*, const std::wstring& value) override {
        const size_t count = value.size();
        // Nearly every text: one unit per element, straight into the embedded buffer's vector,
        // grown once by exactly the text's bytes.
        if (std::vector<uint8_t>* target = sink_.DirectTarget();
            target != nullptr && count <= kDirectPiece) {
            const size_t at = target->size();
            target->resize(at + 8 + 2 * count);
            uint8_t* out = target->data() + at;
            if (BinaryUnits::EncodeSingleUnits(value.data(), count, out + 8)) {
                BinaryUnits::EncodeLittle(static_cast<uint64_t>(count), out);
                return;
            }
            target->resize(at);  // the text needs pairs
        }
        WriteWideInPieces(value);
    }
    void Write(const char* name, const std::string& value) override;
    void Write(const char* name, double value) override;
    void Write(const char* name, float value) override;
    void Write(const char* name, uint64_t value) override;
    void Write(const char* name, int64_t value) override;
    void Write(const char* name, uint32_t value) override;
    void Write(const char* name, int32_t value) override;
    void Write(const char* name, uint16_t value) override;
    void Write(const char* name, int16_t value) override;
    void Write(const char* name, uint8_t value) override;
    void Write(const char*, bool value) override { sink_.Put(value ? '\x01' : '\x00'); }

    // The scalar fields of one record written as one value, so that the vector grows once
    // rather than once per field: OpenFields grows the embedded buffer's vector by room bytes
    // (at least what the fields take: kUnitRoom per text element), the Put calls write at a
    // cursor, and CloseFields trims the vector to what they wrote. Only on the embedded
    // buffer, and with no other call of the stream in between: nothing else sees the room.
    // The bytes are those that the Write calls give.
    static constexpr size_t kLargestFieldsRoom = COutputSink::kDirectRoom;
    bool OpenFields(size_t room) {
        std::vector<uint8_t>* target = sink_.DirectTarget();
        if (target == nullptr || room > kLargestFieldsRoom) return false;
        const size_t at = target->size();
        target->resize(at + room);
        cursor_ = target->data() + at;
        return true;
    }
    void PutField(const std::wstring& value) noexcept {
        const size_t count = value.size();
        if (BinaryUnits::EncodeSingleUnits(value.data(), count, cursor_ + 8)) {
            BinaryUnits::EncodeLittle(static_cast<uint64_t>(count), cursor_);
            cursor_ += 8 + 2 * count;
            return;
        }
        PutFieldWithPairs(value);
    }
    void PutField(bool value) noexcept { *cursor_++ = value ? 1 : 0; }
    void PutField(uint32_t value) noexcept {
        BinaryUnits::EncodeLittle(value, cursor_);
        cursor_ += sizeof value;
    }
    void PutField(const std::string& value) noexcept {
        BinaryUnits::EncodeLittle(static_cast<uint64_t>(value.size()), cursor_);
        if (!value.empty()) std::memcpy(cursor_ + 8, value.data(), value.size());
        cursor_ += 8 + value.size();
    }
    void CloseFields() noexcept {
        std::vector<uint8_t>& target = *sink_.DirectTarget();
        target.resize(static_cast<size_t>(cursor_ - target.data()));
    }

private:
    void PutFieldWithPairs(const std::wstring& value) noexcept;
    // End of the innermost collection (its frame is at depth 0).
    bool CloseCollection(size_t count);

    // The most elements the direct path of a wide text takes in one piece, as Open would.
    static constexpr size_t kDirectPiece = (COutputSink::kDirectRoom - 8) / BinaryUnits::kUnitRoom;

    template <typename T>
    void PutLittle(T value);
    // A length prefix and the bytes it counts; the embedded buffer gets both or neither.
    void PutPrefixed(const void* bytes, size_t size);
    // A wide text through a caller's buffer, in pieces, or with pairs: kept apart from the
    // direct path.
    [[gnu::noinline]] void WriteWideInPieces(const std::wstring& value);

    COutputSink sink_;           // over the embedded buffer or the caller's
    uint8_t* cursor_ = nullptr;  // between OpenFields and CloseFields only
    BinaryVectorFrames frames_;
};
