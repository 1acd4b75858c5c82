#include "serializer/BinaryVector.h"

#include <bit>
#include <cstring>
#include <iterator>
#include <type_traits>
#include <utility>

#include "foundation/ReleaseOnReturn.h"
#include "serializer/BinaryUnits.h"

using namespace BinaryUnits;

namespace {

// The bytes are staged in a local array, so value keeps its old content when the buffer comes up
// short.
template <typename T>
bool ReadLittle(CV::IInputStreamBuffer& buffer, T& value) {
    uint8_t bytes[sizeof(T)];
    if (!buffer.ReadBytes(bytes, sizeof bytes)) return false;
    value = DecodeLittle<T>(bytes);
    return true;
}

// The input stream reaches its embedded buffer without a virtual call per value (direct is that
// buffer when it is the one in use, else null); a caller's buffer sees every read through its
// interface.
template <typename T>
bool TakeLittle(CInputStreamBuffer* direct, CV::IInputStreamBuffer& buffer, T& value) {
    if (direct == nullptr) return ReadLittle(buffer, value);
    const uint8_t* at = direct->Take(sizeof(T));
    if (at == nullptr) return false;
    value = DecodeLittle<T>(at);
    return true;
}

// The same for any text, at out with kUnitRoom bytes per element: an element above 0xFFFF
// becomes its surrogate pair, one beyond Unicode U+FFFD. Returns how many units.
size_t EncodePairs(const wchar_t* in, size_t count, uint8_t* out) {
    // An element is handled on its own, so a surrogate already stored as one element passes
    // through unchanged. For a pair, 0x1F600 less 0x10000 is 0xF600: its upper bits 0x3D give
    // 0xD83D and its low ten bits 0x200 give 0xDE00.
    size_t units = 0;
    for (size_t i = 0; i < count; ++i) {
        const uint32_t code = CodeOf(in[i]);
        if (code <= 0xFFFF) {
            PutUnit(out + 2 * units++, code);
        } else if (code <= 0x10FFFF) {
            PutUnit(out + 2 * units++, 0xD800 + ((code - 0x10000) >> 10));
            PutUnit(out + 2 * units++, 0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            PutUnit(out + 2 * units++, 0xFFFD);
        }
    }
    return units;
}

// The units EncodePairs gives for value, counted without encoding.
size_t CountUnits(const std::wstring& value) {
    size_t units = 0;
    for (const wchar_t element : value) {
        const uint32_t code = CodeOf(element);
        // Has to agree with EncodePairs, because the result becomes a length prefix written ahead
        // of the units. An element beyond 0x10FFFF counts as one, since a single 0xFFFD replaces
        // it.
        units += code > 0xFFFF && code <= 0x10FFFF ? 2 : 1;
    }
    return units;
}

}  // namespace

// ---- CBinaryVectorInput -------------------------------------------------------------------

CBinaryVectorInput::CBinaryVectorInput() = default;

CBinaryVectorInput::~CBinaryVectorInput() = default;

bool CBinaryVectorInput::BeginCollection(const char*, size_t& count) {
    // The outermost collection: the frames from here on belong to these bytes.
    if (!InCollection()) NoteBytes();
    uint64_t total = 0;
    if (!TakeLittle(Direct(), *buffer_, total)) return false;
    const auto elements = static_cast<size_t>(total);
    frames_.push_back({elements, elements, 0});
    count = elements;
    return true;
}

// Gives 0 when a caller's buffer has no current position or its end is not past it, so any
// non-zero length is then refused.
size_t CBinaryVectorInput::Remaining() const {
    if (buffer_ == &embedded_) return embedded_.Left();
    const uint8_t* current = buffer_->GetCurrent();
    const uint8_t* end = buffer_->GetEnd();
    return current != nullptr && end > current ? static_cast<size_t>(end - current) : 0;
}

// Consumes the 8-byte prefix, so callers compare the length with Remaining afterwards, when only
// the bytes behind the prefix are counted.
bool CBinaryVectorInput::ReadLength(uint64_t& length) {
    return TakeLittle(Direct(), *buffer_, length);
}

bool CBinaryVectorInput::Read(const char*, std::function<void(const DataSpan&)> consumer) {
    const auto held = BM::TakeCallable(consumer);
    uint64_t length = 0;
    if (!ReadLength(length) || length > Remaining()) return false;
    DataSpan span;
    if (length != 0) {
        const bool nested = InCollection();
        span.data = buffer_->GetCurrent();
        span.size = static_cast<size_t>(length);
        buffer_->Limit(span.size);
        // A caller's buffer shows its own Limit as a new span: the open collections stay.
        if (nested) NoteBytes();
    }
    held(span);
    return true;
}

// Consumes nothing and leaves the value alone, so the next read starts at the same position.
bool CBinaryVectorInput::Read(const char*, BM::CDateTime&) {
    return false;
}

bool CBinaryVectorInput::Read(const char*, BM::CGuid&) {
    return false;
}

bool CBinaryVectorInput::ReadWideThroughBuffer(std::wstring& value) {
    uint64_t length = 0;
    if (!ReadLength(length)) return false;
    if (length == 0) {
        value.clear();
        return true;
    }
    // Halving the remainder avoids doubling an untrusted length, which could wrap. With 7 bytes
    // left, 3 units pass and 4 are refused before the string grows.
    if (length > Remaining() / 2) return false;
    const auto units = static_cast<size_t>(length);
    value.resize(units);
    bool read = false;
    if constexpr (sizeof(wchar_t) == 2 && std::endian::native == std::endian::little) {
        read = buffer_->ReadBytes(value.data(), 2 * units);
    } else {
        // The 2-byte units land in the front of the string's own storage and are widened in
        // place from the back, where no unit still to be widened is overwritten.
        auto* bytes = reinterpret_cast<unsigned char*>(value.data());
        read = buffer_->ReadBytes(bytes, 2 * units);
        if (read) {
            // With three units and a 4-byte wchar_t, element 2 fills bytes 8 to 11 while units 0
            // and 1 still wait in bytes 0 to 3. Element 0 covers its own source, so the unit is
            // read into a local first. The shift fixes the byte order on any host.
            for (size_t i = units; i-- > 0;) {
                const auto unit = static_cast<uint32_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
                value[i] = static_cast<wchar_t>(unit);
            }
        }
    }
    if (!read) value.clear();
    return read;
}

bool CBinaryVectorInput::Read(const char*, std::string& value) {
    uint64_t length = 0;
    if (!ReadLength(length)) return false;
    if (length == 0) {
        value.clear();
        return true;
    }
    if (length > Remaining()) return false;
    if (CInputStreamBuffer* direct = Direct()) {
        const auto size = static_cast<size_t>(length);
        // Take needs no null test here: the length was just checked against what this same buffer
        // has left.
        value.assign(reinterpret_cast<const char*>(direct->Take(size)), size);
        return true;
    }
    value.resize(static_cast<size_t>(length));
    const bool read = buffer_->ReadBytes(value.data(), value.size());
    // The string was already resized, so a failed read clears it rather than leaving filler or
    // partial text.
    if (!read) value.clear();
    return read;
}

bool CBinaryVectorInput::Read(const char*, double& value) {
    uint64_t bits = 0;
    if (!TakeLittle(Direct(), *buffer_, bits)) return false;
    // The bit pattern is carried over, not converted, so negative zero and NaN payloads survive.
    // 1.0 is 0x3FF0000000000000, stored with the 0x3F byte last.
    value = std::bit_cast<double>(bits);
    return true;
}

bool CBinaryVectorInput::Read(const char*, float& value) {
    uint32_t bits = 0;
    if (!TakeLittle(Direct(), *buffer_, bits)) return false;
    value = std::bit_cast<float>(bits);
    return true;
}

bool CBinaryVectorInput::Read(const char*, uint64_t& value) {
    return TakeLittle(Direct(), *buffer_, value);
}
bool CBinaryVectorInput::Read(const char*, int64_t& value) {
    return TakeLittle(Direct(), *buffer_, value);
}
bool CBinaryVectorInput::Read(const char*, uint32_t& value) {
    return TakeLittle(Direct(), *buffer_, value);
}
bool CBinaryVectorInput::Read(const char*, int32_t& value) {
    return TakeLittle(Direct(), *buffer_, value);
}
bool CBinaryVectorInput::Read(const char*, uint16_t& value) {
    return TakeLittle(Direct(), *buffer_, value);
}
bool CBinaryVectorInput::Read(const char*, int16_t& value) {
    return TakeLittle(Direct(), *buffer_, value);
}
bool CBinaryVectorInput::Read(const char*, uint8_t& value) {
    return TakeLittle(Direct(), *buffer_, value);
}

bool CBinaryVectorInput::ReadBoolThroughBuffer(bool& value) {
    uint8_t byte = 0;
    if (!ReadLittle(*buffer_, byte)) return false;
    // The writer produces only 0 and 1; any other byte is taken as true.
    value = byte != 0;
    return true;
}

// ---- CBinaryVectorOutput ------------------------------------------------------------------

CBinaryVectorOutput::CBinaryVectorOutput() = default;

CBinaryVectorOutput::~CBinaryVectorOutput() = default;

void CBinaryVectorOutput::SetTarget(std::vector<uint8_t>* target) {
    sink_.Buffer()->SetTarget(target);
    // A frame left from an unfinished payload would otherwise make the next one's BeginObject and
    // End count against the wrong collection.
    LeaveFrames(frames_);
}

void CBinaryVectorOutput::SetBuffer(CV::IOutputStreamBuffer* buffer) {
    sink_.SetBuffer(buffer);
    LeaveFrames(frames_);
}

CV::IOutputStreamBuffer* CBinaryVectorOutput::GetBuffer() {
    return sink_.Buffer();
}

template <typename T>
void CBinaryVectorOutput::PutLittle(T value) {
    // Close receives the end of the encoded bytes, here the whole room. The 32-bit value
    // 0x01020304 goes out as 04 03 02 01.
    char* out = sink_.Open(sizeof(T));
    EncodeLittle(value, reinterpret_cast<uint8_t*>(out));
    sink_.Close(out + sizeof(T));
}

bool CBinaryVectorOutput::BeginCollection(const char*, size_t count) {
    // The frame is pushed first and popped again if the count cannot be written: nothing is
    // allocated once the bytes are out.
    frames_.push_back({count, count, 0});
    try {
        PutLittle(static_cast<uint64_t>(count));
    } catch (...) {
        frames_.pop_back();
        throw;
    }
    return true;
}

// Needs an open frame, which End checks before calling. The frame is popped even when the answer
// is false. If 3 elements were announced and 2 completed, one remains: End(3) fails, while End(0)
// succeeds.
bool CBinaryVectorOutput::CloseCollection(size_t count) {
    const BinaryVectorFrame closed = frames_.back();
    frames_.pop_back();
    return count == 0 || (closed.remaining == 0 && closed.total == count);
}

void CBinaryVectorOutput::Write(const char*, std::function<const DataSpan&()> producer) {
    const auto held = BM::TakeCallable(producer);
    const DataSpan& span = held();
    // A span without bytes behind it is written as empty rather than read through.
    PutPrefixed(span.data, span.data != nullptr ? span.size : 0);
}

void CBinaryVectorOutput::PutPrefixed(const void* bytes, size_t size) {
    if (size <= sink_.LargestRoom() - 8) {
        // In one piece: a caller's buffer gets the length and the bytes in one call.
        auto* out = reinterpret_cast<uint8_t*>(sink_.Open(8 + size));
        EncodeLittle(static_cast<uint64_t>(size), out);
        if (size != 0) std::memcpy(out + 8, bytes, size);
        sink_.Close(reinterpret_cast<const char*>(out + 8 + size));
        return;
    }
    // A length whose bytes cannot follow it is taken back out of the embedded buffer.
    const COutputSink::Mark mark = sink_.Here();
    try {
        PutLittle(static_cast<uint64_t>(size));
        sink_.Put(bytes, size);
    } catch (...) {
        sink_.Rewind(mark);
        throw;
    }
}

void CBinaryVectorOutput::Write(const char*, const BM::CDateTime&) {}

void CBinaryVectorOutput::Write(const char*, const BM::CGuid&) {}

void CBinaryVectorOutput::PutFieldWithPairs(const std::wstring& value) noexcept {
    // The room holds kUnitRoom bytes per element; the single units written are overwritten.
    const size_t units = EncodePairs(value.data(), value.size(), cursor_ + 8);
    // The prefix counts units, not elements. For 'A' followed by 0x1F600 it is 3, and the cursor
    // moves 14 of the 16 bytes reserved; CloseFields trims the rest.
    EncodeLittle(static_cast<uint64_t>(units), cursor_);
    cursor_ += 8 + 2 * units;
}

void CBinaryVectorOutput::WriteWideInPieces(const std::wstring& value) {
    const size_t count = value.size();
    // Sized for the worst case, so a piece made entirely of pairs still fits one Open, with 8
    // bytes set aside for the prefix. A largest room of 4096 bytes at 4 bytes per element gives
    // 1022 elements.
    const size_t piece = (sink_.LargestRoom() - 8) / kUnitRoom;
    if (count <= piece) {
        // In one piece, the length prefix in front of the units.
        auto* out = reinterpret_cast<uint8_t*>(sink_.Open(8 + 2 * count));
        if (EncodeSingleUnits(value.data(), count, out + 8)) {
            EncodeLittle(static_cast<uint64_t>(count), out);
            sink_.Close(reinterpret_cast<const char*>(out + 8 + 2 * count));
            return;
        }
        sink_.Close(reinterpret_cast<const char*>(out));  // nothing: the text needs pairs
        // The first room held only 2 bytes per element, too few once pairs appear, so the units
        // are counted and room is opened again at the exact size.
        const size_t units = CountUnits(value);
        out = reinterpret_cast<uint8_t*>(sink_.Open(8 + 2 * units));
        EncodeLittle(static_cast<uint64_t>(units), out);
        EncodePairs(value.data(), count, out + 8);
        sink_.Close(reinterpret_cast<const char*>(out + 8 + 2 * units));
        return;
    }
    // A longer text goes in pieces behind its prefix, which is counted first.
    const COutputSink::Mark start = sink_.Here();
    try {
        // The total has to be known before the first piece is encoded, since the prefix precedes
        // the units. The mark was taken earlier still, so a rewind removes the prefix too.
        PutLittle(static_cast<uint64_t>(CountUnits(value)));
        for (size_t done = 0; done < count;) {
            const size_t take = count - done < piece ? count - done : piece;
            auto* out = reinterpret_cast<uint8_t*>(sink_.Open(kUnitRoom * take));
            const wchar_t* in = value.data() + done;
            // EncodePairs starts again at out and overwrites the failed attempt, so only pieces
            // that hold an element above 0xFFFF cost a second pass. A pair comes from one element
            // and is never split between pieces.
            const size_t units =
                EncodeSingleUnits(in, take, out) ? take : EncodePairs(in, take, out);
            sink_.Close(reinterpret_cast<const char*>(out + 2 * units));
            done += take;
        }
    } catch (...) {
        sink_.Rewind(start);  // no half-written text stays behind in the embedded buffer
        throw;
    }
}

void CBinaryVectorOutput::Write(const char*, const std::string& value) {
    PutPrefixed(value.data(), value.size());
}

void CBinaryVectorOutput::Write(const char*, double value) {
    PutLittle(std::bit_cast<uint64_t>(value));
}

void CBinaryVectorOutput::Write(const char*, float value) {
    PutLittle(std::bit_cast<uint32_t>(value));
}

void CBinaryVectorOutput::Write(const char*, uint64_t value) {
    PutLittle(value);
}
void CBinaryVectorOutput::Write(const char*, int64_t value) {
    PutLittle(value);
}
void CBinaryVectorOutput::Write(const char*, uint32_t value) {
    PutLittle(value);
}
void CBinaryVectorOutput::Write(const char*, int32_t value) {
    PutLittle(value);
}
void CBinaryVectorOutput::Write(const char*, uint16_t value) {
    PutLittle(value);
}
void CBinaryVectorOutput::Write(const char*, int16_t value) {
    PutLittle(value);
}
void CBinaryVectorOutput::Write(const char*, uint8_t value) {
    // A single byte has no byte order, so it skips PutLittle.
    sink_.Put(static_cast<char>(value));
}
