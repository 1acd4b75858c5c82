// The payload envelope (converter format 4): a JSON object with a five-member header and the
// converter's own object under "Content". The envelope streams add and strip it around the
// converter's outermost object, so the converter sees plain JSON streams.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <portway/DateTime.h>

#include "serializer/JsonInputStream.h"
#include "serializer/JsonOutputStream.h"

class CPayloadHeader {
public:
    CPayloadHeader() = default;
    CPayloadHeader(const CPayloadHeader&) = default;
    CPayloadHeader& operator=(const CPayloadHeader&) = default;
    virtual ~CPayloadHeader();

    uint32_t packageVersion = 1;
    BM::CDateTime creationTimestamp;  // undefined: the writer leaves the member out
    std::wstring conversationId;
    std::wstring clientId;
    uint32_t flags = 0;
};

// depth_ counts the Begin... calls that succeeded and are not yet matched by an End. Only a
// successful Begin raises it and it never drops below 0, so a payload that fails half way
// cannot shift the envelope handling of the next one written or read on the same stream.
class CPayloadOutputStream : public CJsonOutputStream {
public:
    CPayloadOutputStream();
    ~CPayloadOutputStream() override;

    // Both start again outside any envelope: the next BeginObject writes a header again.
    void SetTarget(std::vector<uint8_t>* target) override;
    void SetBuffer(CV::IOutputStreamBuffer* buffer) override;

    // Going from depth 0 to 1 writes the envelope's opening brace and header, then opens
    // "Content" with the converter's version; a write that throws takes all of it back.
    bool BeginObject(const char* name, uint32_t version) override;
    bool BeginCollection(const char* name, size_t count) override;
    // Going from depth 1 to 0 closes "Content" and the envelope.
    bool End(size_t count) override;

    // Written into every envelope from now on; a new stream writes the defaults.
    void SetHeader(const CPayloadHeader& header) { header_ = header; }
    const CPayloadHeader& GetHeader() const { return header_; }

private:
    // BeginObject at depth 0, out of line so that the nested objects' calls stay short.
    [[gnu::noinline]] bool OpenEnvelope(const char* name, uint32_t version);

    CPayloadHeader header_;
    uint32_t depth_ = 0;
};

class CPayloadInputStream : public CJsonInputStream {
public:
    CPayloadInputStream();
    ~CPayloadInputStream() override;

    // Going from depth 0 to 1 parses the buffer's text, requires all five header members and
    // enters "Content"; version comes from the content object. When that fails the stream is
    // back outside the document, as before the call. New bytes in the buffer end the envelope:
    // depth is 0 again.
    bool BeginObject(const char* name, uint32_t& version) override;
    bool BeginCollection(const char* name, size_t& count) override;
    // Going from depth 1 to 0 climbs out of "Content" and the envelope. Always true.
    bool End(size_t count) override;
    // The header of the last envelope entered successfully.
    const CPayloadHeader& GetHeader() const { return header_; }

protected:
    // Back outside any envelope: the next BeginObject reads a header again.
    void LeaveAll() override;

private:
    // BeginObject at depth 0, out of line so that the nested objects' calls stay short.
    [[gnu::noinline]] bool EnterEnvelope(const char* name, uint32_t& version);

    CPayloadHeader header_;
    CPayloadHeader pending_;  // the next envelope's header while it is read
    uint32_t depth_ = 0;
};
