// CJsonOutputStream: writes compact JSON text into its output buffer as the converter calls it,
// each value encoded once into the sink. The payload envelope writer derives from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include <portway/Stream.h>

#include "serializer/OutputSink.h"
#include "serializer/StreamBuffers.h"

// A value either goes out whole or, when it throws (memory, or a caller's buffer that throws),
// leaves the stream as it was: the embedded buffer's vector is cut back to where the member
// began and the level counts are untouched; a caller's buffer keeps the pieces it was handed.
// Wide text comes out as BM::UTF16StringToUTF8String of the whole value would give it.
class CJsonOutputStream : public CV::IOutputStream {
public:
    CJsonOutputStream();
    ~CJsonOutputStream() override;

    CJsonOutputStream(const CJsonOutputStream&) = delete;
    CJsonOutputStream& operator=(const CJsonOutputStream&) = delete;

    // Both empty the level stack, so that output starts again at the top level.
    void SetTarget(std::vector<uint8_t>* target) override;
    void SetBuffer(CV::IOutputStreamBuffer* buffer) override;  // null: the embedded buffer
    CV::IOutputStreamBuffer* GetBuffer() override;

    // Never fail: each returns true.
    bool BeginObject(const char* name, uint32_t version) override;
    bool BeginCollection(const char* name, size_t count) override;  // count is ignored
    bool End(size_t count) override;                                // count is ignored

    // Every write is dropped while no level is open.
    void Write(const char* name, std::function<const DataSpan&()> producer) override;
    void Write(const char* name, const BM::CDateTime& value) override;  // undefined: nothing
    void Write(const char* name, const BM::CGuid& value) override;      // empty: nothing
    void Write(const char* name, const std::wstring& value) override;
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
    void Write(const char* name, bool value) override;

protected:
    // Where the stream stood before a write of several members (the envelope's header), so
    // that one that throws half way can be taken back whole: Restore cuts the embedded buffer's
    // vector back to where it ended (a caller's buffer keeps what it was handed), closes the
    // levels opened since and gives the innermost level its count again.
    struct Place {
        COutputSink::Mark mark = 0;
        size_t depth = 0;
        uint32_t count = 0;
    };
    Place Here();
    void Restore(const Place& place) noexcept;

private:
    struct Level {
        bool isArray = false;
        uint32_t count = 0;  // members or elements so far, "Version" and nested levels included
    };

    // Writes the separator and, inside an object (or when named is forced), the quoted name and
    // colon of the next member of level, and opens room bytes for its value in the sink.
    // Requires room <= LargestRoom() / 2. The level's count is raised by CloseMember, once the
    // value is written, so that a member that fails leaves the count as it was.
    char* OpenMember(const Level& level, const char* name, size_t room, bool named);
    // A name too long for the room, on its own ahead of it; takes its bytes back if it throws.
    char* OpenLongNamedMember(bool first, const char* name, size_t nameLength, size_t room);
    void CloseMember(Level& level, const char* end);
    void WriteRawValue(const char* name, const char* text, size_t length);
    // A quoted string value, escaped by escape(units, count, out); out has room for unitBytes
    // per unit. A text longer than QuotedPiece units goes to the cold twin, in pieces.
    template <typename Unit, typename Escape>
    void WriteQuoted(const char* name, const Unit* text, size_t count, size_t unitBytes,
                     Escape escape);
    size_t QuotedPiece(size_t unitBytes) const;
    template <typename Unit, typename Escape>
    [[gnu::noinline]] void WriteQuotedInPieces(Level& level, const char* name, const Unit* text,
                                               size_t count, size_t unitBytes, Escape escape);
    void WriteString(const char* name, const char* text, size_t length);
    void WriteUnsigned(const char* name, uint64_t value);
    void WriteSigned(const char* name, int64_t value);
    void WriteFixed(const char* name, double value);

    COutputSink sink_;  // over the embedded buffer or the caller's
    // back() is the innermost open level. A deque, so that a level stays where it is while the
    // next one is pushed.
    std::deque<Level> levels_;
};
