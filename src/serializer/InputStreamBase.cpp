#include "serializer/InputStreamBase.h"

CInputStreamBase::CInputStreamBase() : buffer_(&embedded_) {}

CInputStreamBase::~CInputStreamBase() = default;

void CInputStreamBase::SetBuffer(CV::IInputStreamBuffer* buffer) {
    buffer_ = buffer != nullptr ? buffer : &embedded_;
    LeaveAll();
}

CV::IInputStreamBuffer* CInputStreamBase::GetBuffer() {
    return buffer_;
}

size_t CInputStreamBase::SetData(const DataSpan& data) {
    const size_t size = buffer_->SetData(data);
    LeaveAll();
    return size;
}

void CInputStreamBase::NoteForeignBytes() {
    seenChanges_ = UINT64_MAX;
    seenSpan_ = buffer_->GetData();
}

bool CInputStreamBase::ForeignBytesMoved() const {
    // All the interface shows of new bytes: a new start or size (a Limit counts as one too).
    const DataSpan& now = buffer_->GetData();
    return now.data != seenSpan_.data || now.size != seenSpan_.size;
}
