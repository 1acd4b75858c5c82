/*
 * Moves bytes between memory and the serializer streams. On the input side SetData, Assign, Attach
 * and Clear all go through UseSpan, which puts the read position back to the start and counts the
 * change; reads then only move the position. On the output side writes append to whichever vector
 * is the target. Attached or borrowed bytes are not copied, so their owner must keep them alive
 * and unmoved while they are read.
 */
#include "serializer/StreamBuffers.h"

#include <cstring>

#include "foundation/WideUnit.h"

CInputStreamBuffer::CInputStreamBuffer() : current_(&own_) {}

CInputStreamBuffer::~CInputStreamBuffer() = default;

size_t CInputStreamBuffer::UseSpan(const uint8_t* data, size_t size) {
    // A null pointer cannot be read from, whatever size came with it.
    data_.data = data;
    data_.size = data != nullptr ? size : 0;
    position_ = 0;
    // Raised even when the same bytes are set again, because the position has still gone back to
    // the start.
    ++changes_;
    return data_.size;
}

size_t CInputStreamBuffer::SetData(const DataSpan& data) {
    return UseSpan(data.data, data.size);
}

const DataSpan& CInputStreamBuffer::GetData() const {
    return data_;
}

size_t CInputStreamBuffer::Assign(const std::vector<uint8_t>& bytes) {
    // The argument may be the own storage itself, reached through GetVector; then the call only
    // picks up its present address and size.
    if (&bytes != &own_) own_ = bytes;
    current_ = &own_;
    return UseSpan(own_.data(), own_.size());
}

// Address and size are taken now. A vector that grows later must be attached again, since its
// bytes may have moved.
size_t CInputStreamBuffer::Attach(std::vector<uint8_t>* source) {
    if (source == nullptr) return Clear();
    current_ = source;
    return UseSpan(source->data(), source->size());
}

std::vector<uint8_t>* CInputStreamBuffer::GetVector() {
    return current_;
}

// An attached vector is let go, not emptied.
size_t CInputStreamBuffer::Clear() {
    own_.clear();
    current_ = &own_;
    return UseSpan(own_.data(), 0);
}

bool CInputStreamBuffer::ReadBytes(void* destination, size_t count) {
    // Written as a subtraction so that a huge count cannot wrap the sum.
    if (count > data_.size - position_) return false;
    if (count != 0) std::memcpy(destination, data_.data + position_, count);
    position_ += count;
    return true;
}

// The 0 given at the end looks like a real zero byte, so callers that must tell them apart compare
// GetCurrent with GetEnd first.
uint8_t CInputStreamBuffer::ReadByte() {
    if (position_ >= data_.size) return 0;
    return data_.data[position_++];
}

const uint8_t* CInputStreamBuffer::Find(wchar_t character) const {
    // memchr compares only the low byte, so without the range test 0x126 would be found as "&"
    // (0x26).
    if (static_cast<BM::WideUnit>(character) > 0xFF || position_ >= data_.size) return nullptr;
    return static_cast<const uint8_t*>(
        std::memchr(data_.data + position_, static_cast<int>(character), data_.size - position_));
}

const uint8_t* CInputStreamBuffer::GetBegin() const {
    return data_.data;
}

const uint8_t* CInputStreamBuffer::GetCurrent() const {
    return data_.data == nullptr ? nullptr : data_.data + position_;
}

const uint8_t* CInputStreamBuffer::GetEnd() const {
    return data_.data == nullptr ? nullptr : data_.data + data_.size;
}

size_t CInputStreamBuffer::GetSize() const {
    return data_.size;
}

// Counts from the position, not the start: at position 4 of 20, Limit(6) makes the readable size
// 10. A count beyond what is left changes nothing.
void CInputStreamBuffer::Limit(size_t count) {
    if (count <= data_.size - position_) data_.size = position_ + count;
}

COutputStreamBuffer::COutputStreamBuffer() : target_(&own_) {}

COutputStreamBuffer::~COutputStreamBuffer() = default;

void COutputStreamBuffer::SetTarget(std::vector<uint8_t>* target) {
    // A null target would leave nothing to write to; fall back to the own storage.
    target_ = target != nullptr ? target : &own_;
}

std::vector<uint8_t>* COutputStreamBuffer::GetTarget() {
    return target_;
}

void COutputStreamBuffer::Clear() {
    own_.clear();
    target_ = &own_;
}

// The capacity is a total that includes bytes already written, not extra room.
void COutputStreamBuffer::Reserve(size_t capacity) {
    if (target_->capacity() < capacity) target_->reserve(capacity);
}

void COutputStreamBuffer::WriteString(const std::string& text) {
    WriteBytes(text.data(), text.size());
}

void COutputStreamBuffer::WriteText(const char* text) {
    if (text != nullptr) WriteBytes(text, std::strlen(text));
}

// The data must not lie inside the target vector, because insert may move its storage while
// copying.
void COutputStreamBuffer::WriteBytes(const void* data, size_t count) {
    if (count == 0 || data == nullptr) return;
    const auto* bytes = static_cast<const uint8_t*>(data);
    target_->insert(target_->end(), bytes, bytes + count);
}

void COutputStreamBuffer::WriteByte(char byte) {
    target_->push_back(static_cast<uint8_t>(byte));
}

bool COutputStreamBuffer::IsEmpty() const {
    return target_->empty();
}
