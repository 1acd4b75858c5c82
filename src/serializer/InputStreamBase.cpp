/*
 * Passes data to whichever buffer is in use, the stream's own or a caller's, which it never frees.
 */
#include "serializer/InputStreamBase.h"

CInputStreamBase::CInputStreamBase() : buffer_(&embedded_) {}

CInputStreamBase::~CInputStreamBase() = default;

void CInputStreamBase::SetBuffer(CV::IInputStreamBuffer* buffer) {
    // SetData and BeginPayload call through buffer_ unchecked, so null must not be stored.
    buffer_ = buffer != nullptr ? buffer : &embedded_;
}

CV::IInputStreamBuffer* CInputStreamBase::GetBuffer() {
    return buffer_;
}

size_t CInputStreamBase::SetData(const DataSpan& data) {
    return buffer_->SetData(data);
}
