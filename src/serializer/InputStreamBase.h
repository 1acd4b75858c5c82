// CInputStreamBase: what every input stream shares (the embedded buffer and the buffer in use)
// and BeginPayload, the module's one way to put a stream on the bytes of a new payload.
#pragma once

#include <cstddef>

#include <portway/DataSpan.h>
#include <portway/Stream.h>

#include "serializer/StreamBuffers.h"

class CInputStreamBase : public CV::IInputStream {
public:
    CInputStreamBase(const CInputStreamBase&) = delete;
    CInputStreamBase& operator=(const CInputStreamBase&) = delete;

    void SetBuffer(CV::IInputStreamBuffer* buffer) override;  // null: the embedded buffer
    CV::IInputStreamBuffer* GetBuffer() override;
    size_t SetData(const DataSpan& data) override;

    // The buffer in use reads data from its start and the stream stands at its top level, as
    // before the first payload, whatever a payload read half way (a callback that threw or
    // returned early) left open. What the stream keeps for speed (a parsed document's storage)
    // stays for the next read. An empty span detaches the stream from the last payload's
    // bytes: every read then fails until the next payload.
    void BeginPayload(const DataSpan& data) {
        buffer_->SetData(data);
        LeaveAll();
    }

protected:
    CInputStreamBase();
    ~CInputStreamBase() override;

    // Forgets every object or collection that is open; the derived streams' own part of
    // BeginPayload.
    virtual void LeaveAll() {}

    // The embedded buffer when it is the one in use (read without a virtual call), else null.
    CInputStreamBuffer* Direct() { return buffer_ == &embedded_ ? &embedded_ : nullptr; }

    CInputStreamBuffer embedded_;
    CV::IInputStreamBuffer* buffer_;  // never null
};
