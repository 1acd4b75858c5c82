// CJsonOutputStream: writes compact JSON text straight into its output buffer as the converter
// calls it. The payload envelope writer derives from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include <portway/Stream.h>

#include "serializer/StreamBuffers.h"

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

private:
    struct Level {
        bool isArray = false;
        uint32_t count = 0;  // members or elements so far, "Version" and nested levels included
    };

    // The embedded buffer's target when that buffer is the one in use, else null. The text then
    // goes straight into it, each member in one piece; a caller's buffer gets it piece by piece
    // through its interface.
    std::vector<uint8_t>* Direct();
    void PutByte(char byte);
    void PutBytes(const char* bytes, size_t count);
    // Appends the separator and, inside an object, the quoted name and colon of the next member
    // plus room bytes for its value; raises the innermost level's count and returns where the
    // value goes. CloseMember cuts the target after the value. Requires an open level.
    char* OpenMember(std::vector<uint8_t>& target, const char* name, size_t room);
    static void CloseMember(std::vector<uint8_t>& target, const char* end);

    // The separator, and inside an object the quoted name and colon, of the next member; raises
    // the innermost level's count. Requires an open level.
    void WriteMemberPrefix(const char* name);
    void WriteRawValue(const char* name, const char* text, size_t length);
    void WriteStringValue(const char* name, const char* text, size_t length);
    void WriteUnsigned(const char* name, uint64_t value);
    void WriteSigned(const char* name, int64_t value);
    void WriteFixed(const char* name, double value);
    void WriteName(const char* name);

    COutputStreamBuffer embedded_;
    CV::IOutputStreamBuffer* buffer_;  // never null
    std::deque<Level> levels_;         // back() is the innermost open level
};
