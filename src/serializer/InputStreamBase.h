// CInputStreamBase: what every input stream shares (the embedded buffer and the buffer in use),
// BeginPayload, the module's one way to put a stream on the bytes of a new payload, and the check
// that ends an open document once its bytes were replaced by any other way.
#pragma once

#include <cstddef>
#include <cstdint>

#include <portway/DataSpan.h>
#include <portway/Stream.h>

#include "serializer/StreamBuffers.h"

// Every way new bytes reach a stream ends the document it has open: SetData and SetBuffer on
// the stream at once, SetData, Assign, Attach and Clear on the buffer when the stream next
// looks at an open level (each top-level entry, object mark and read compares once). The next
// top-level entry then reads the new bytes from their start. The embedded buffer counts its
// changes; of a caller's buffer the stream sees only its data span (GetData), so a caller that
// puts new bytes behind the same pointer and size must use the stream's SetData.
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
    // BeginPayload and of the other ways new bytes come in.
    virtual void LeaveAll() {}

    // Called on entering a document at the top level: the bytes it is read from.
    void NoteBytes() {
        if (buffer_ == &embedded_) {
            seenChanges_ = embedded_.Changes();
        } else {
            NoteForeignBytes();
        }
    }
    // True when the buffer got other bytes since NoteBytes: an open document is then stale.
    // Only meaningful while one is open. On the embedded buffer, two loads and a compare.
    bool BytesMoved() const {
        if (embedded_.Changes() == seenChanges_) [[likely]]
            return false;
        return buffer_ == &embedded_ || ForeignBytesMoved();
    }

    // The embedded buffer when it is the one in use (read without a virtual call), else null.
    CInputStreamBuffer* Direct() { return buffer_ == &embedded_ ? &embedded_ : nullptr; }

    CInputStreamBuffer embedded_;
    CV::IInputStreamBuffer* buffer_;  // never null

private:
    // A caller's buffer, through its interface.
    void NoteForeignBytes();
    bool ForeignBytesMoved() const;

    // The embedded buffer's count at NoteBytes; for a caller's buffer, one the count never
    // reaches, so that BytesMoved always looks at the span.
    uint64_t seenChanges_ = 0;
    DataSpan seenSpan_;  // a caller's buffer's span at NoteBytes
};
