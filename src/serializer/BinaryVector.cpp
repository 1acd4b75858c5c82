#include "serializer/BinaryVector.h"

#include <bit>
#include <cstring>
#include <iterator>
#include <type_traits>
#include <utility>

#include "foundation/ReleaseOnReturn.h"
#include "foundation/WideUnit.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr bool kLittleEndian = std::endian::native == std::endian::little;

// The value's little-endian bytes, whatever the host's byte order.
template <typename T>
void EncodeLittle(T value, uint8_t* out) {
    using U = std::make_unsigned_t<T>;
    auto bits = static_cast<U>(value);
    if constexpr (kLittleEndian) {
        std::memcpy(out, &bits, sizeof bits);
    } else {
        for (size_t i = 0; i < sizeof(T); ++i) {
            out[i] = static_cast<uint8_t>(bits & 0xFF);
            bits = static_cast<U>(bits >> 8);
        }
    }
}

template <typename T>
T DecodeLittle(const uint8_t* in) {
    using U = std::make_unsigned_t<T>;
    U bits = 0;
    if constexpr (kLittleEndian) {
        std::memcpy(&bits, in, sizeof bits);
    } else {
        for (size_t i = sizeof(T); i-- > 0;) bits = static_cast<U>((bits << 8) | in[i]);
    }
    return static_cast<T>(bits);
}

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

// Deliberately unsigned: a negative element of a signed 32-bit wchar_t is above 0x10FFFF.
uint32_t CodeOf(wchar_t element) {
    return static_cast<uint32_t>(static_cast<BM::WideUnit>(element));
}

// The little-endian 16-bit units of a byte range, seen as wide characters, so that a string can
// be built from them in one pass with no value-initialised storage first. It has as much of a
// random-access iterator as building a string takes: the distance in one step, then a walk.
class UnitIterator {
public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = wchar_t;
    using difference_type = std::ptrdiff_t;
    using pointer = const wchar_t*;
    using reference = wchar_t;

    UnitIterator() = default;
    explicit UnitIterator(const uint8_t* at) : at_(at) {}

    wchar_t operator*() const { return static_cast<wchar_t>(DecodeLittle<uint16_t>(at_)); }
    wchar_t operator[](difference_type n) const { return *(*this + n); }
    UnitIterator& operator++() {
        at_ += 2;
        return *this;
    }
    UnitIterator operator++(int) {
        UnitIterator before = *this;
        at_ += 2;
        return before;
    }
    UnitIterator& operator--() {
        at_ -= 2;
        return *this;
    }
    UnitIterator operator--(int) {
        UnitIterator before = *this;
        at_ -= 2;
        return before;
    }
    UnitIterator& operator+=(difference_type n) {
        at_ += 2 * n;
        return *this;
    }
    UnitIterator& operator-=(difference_type n) {
        at_ -= 2 * n;
        return *this;
    }
    friend UnitIterator operator+(UnitIterator it, difference_type n) { return it += n; }
    friend difference_type operator-(UnitIterator a, UnitIterator b) { return (a.at_ - b.at_) / 2; }
    friend bool operator==(UnitIterator a, UnitIterator b) { return a.at_ == b.at_; }

private:
    const uint8_t* at_ = nullptr;
};

// Eight units or elements at a time pay off from this length on; the last eight of a text are
// taken as one block too, overlapping the one before, which writes the same values again.
constexpr size_t kBlock = 8;
constexpr size_t kHalfBlock = kBlock / 2;

// Widens units little-endian 16-bit units from bytes into out.
inline void WidenUnits(const uint8_t* bytes, size_t units, wchar_t* out) {
    if constexpr (sizeof(wchar_t) == 2 && kLittleEndian) {
        std::memcpy(out, bytes, 2 * units);
        return;
    }
#if defined(__SSE2__)
    if (sizeof(wchar_t) == 4 && kLittleEndian && units >= kBlock) {
        const __m128i zero = _mm_setzero_si128();
        const auto widen = [&](size_t at) {
            const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 2 * at));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), _mm_unpacklo_epi16(eight, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at + 4),
                             _mm_unpackhi_epi16(eight, zero));
        };
        size_t i = 0;
        for (; i + kBlock <= units; i += kBlock) widen(i);
        if (i < units) widen(units - kBlock);
        return;
    }
#endif
    for (size_t i = 0; i < units; ++i) {
        out[i] = static_cast<wchar_t>(DecodeLittle<uint16_t>(bytes + 2 * i));
    }
}

// Fills value with units little-endian 16-bit units from bytes. Storage the string already has
// is reused; otherwise the string is built straight from the bytes.
inline void AssignUnits(std::wstring& value, const uint8_t* bytes, size_t units) {
    if (value.capacity() < units) {
        if (sizeof(wchar_t) == 4 && units >= kBlock) {
            std::wstring fresh(units, L'\0');  // filled first, then widened a block at a time
            WidenUnits(bytes, units, fresh.data());
            value = std::move(fresh);
            return;
        }
        value = std::wstring(UnitIterator(bytes), UnitIterator(bytes + 2 * units));
        return;
    }
    value.resize(units);
    WidenUnits(bytes, units, value.data());
}

void PutUnit(uint8_t* out, uint32_t unit) {
    EncodeLittle(static_cast<uint16_t>(unit), out);
}

// Bytes per element that EncodeUnits needs at most: an element above 0xFFFF, possible only
// where wchar_t is 32 bits wide, takes a surrogate pair.
constexpr size_t kUnitRoom = sizeof(wchar_t) == 2 ? 2 : 4;

// The UTF-16 units of count elements, little-endian at out, one per element; false when an
// element needs more (an element above 0xFFFF from a host that stored UTF-32), which leaves
// the bytes to EncodePairs. Nearly every text is done here, in one branch-free pass.
inline bool EncodeSingleUnits(const wchar_t* in, size_t count, uint8_t* out) {
    if constexpr (sizeof(wchar_t) == 2 && kLittleEndian) {
        std::memcpy(out, in, 2 * count);  // every element is one unit already
        return true;
    }
#if defined(__SSE2__)
    if (sizeof(wchar_t) == 4 && kLittleEndian && count >= kBlock) {
        __m128i any = _mm_setzero_si128();
        const auto narrow = [&](size_t at) {
            __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at));
            __m128i upper = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at + 4));
            any = _mm_or_si128(any, _mm_or_si128(low, upper));
            // The low 16 bits of each element, sign-extended so that the saturating pack keeps
            // them as they are.
            low = _mm_srai_epi32(_mm_slli_epi32(low, 16), 16);
            upper = _mm_srai_epi32(_mm_slli_epi32(upper, 16), 16);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * at), _mm_packs_epi32(low, upper));
        };
        size_t i = 0;
        for (; i + kBlock <= count; i += kBlock) narrow(i);
        if (i < count) narrow(count - kBlock);
        const __m128i above = _mm_srli_epi32(any, 16);
        return _mm_movemask_epi8(_mm_cmpeq_epi32(above, _mm_setzero_si128())) == 0xFFFF;
    }
    if (sizeof(wchar_t) == 4 && kLittleEndian && count >= kHalfBlock) {
        // Four to seven elements: the first four and the last four, overlapping.
        const auto narrow = [&](size_t at) {
            const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at));
            const __m128i low = _mm_srai_epi32(_mm_slli_epi32(four, 16), 16);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 2 * at), _mm_packs_epi32(low, low));
            return four;
        };
        const __m128i any = _mm_or_si128(narrow(0), narrow(count - kHalfBlock));
        const __m128i above = _mm_srli_epi32(any, 16);
        return _mm_movemask_epi8(_mm_cmpeq_epi32(above, _mm_setzero_si128())) == 0xFFFF;
    }
#endif
    uint32_t any = 0;
    for (size_t i = 0; i < count; ++i) {
        const uint32_t code = CodeOf(in[i]);
        any |= code;
        PutUnit(out + 2 * i, code);
    }
    return any <= 0xFFFF;
}

// The same for any text, at out with kUnitRoom bytes per element: an element above 0xFFFF
// becomes its surrogate pair, one beyond Unicode U+FFFD. Returns how many units.
size_t EncodePairs(const wchar_t* in, size_t count, uint8_t* out) {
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

// The most elements the direct path of a wide text takes in one piece, as Open would.
constexpr size_t kDirectPiece = (COutputSink::kDirectRoom - 8) / kUnitRoom;

// The units EncodePairs gives for value, counted without encoding.
size_t CountUnits(const std::wstring& value) {
    size_t units = 0;
    for (const wchar_t element : value) {
        const uint32_t code = CodeOf(element);
        units += code > 0xFFFF && code <= 0x10FFFF ? 2 : 1;
    }
    return units;
}

}  // namespace

// ---- CBinaryVectorInput -------------------------------------------------------------------

CBinaryVectorInput::CBinaryVectorInput() = default;

CBinaryVectorInput::~CBinaryVectorInput() = default;

bool CBinaryVectorInput::BeginObject(const char*, uint32_t& version) {
    version = 0;
    if (frames_.empty()) return true;
    BinaryVectorFrame& frame = frames_.back();
    if (frame.depth == 0 && frame.remaining == 0) return false;
    ++frame.depth;
    return true;
}

bool CBinaryVectorInput::BeginCollection(const char*, size_t& count) {
    uint64_t total = 0;
    if (!TakeLittle(Direct(), *buffer_, total)) return false;
    const auto elements = static_cast<size_t>(total);
    frames_.push_back({elements, elements, 0});
    count = elements;
    return true;
}

bool CBinaryVectorInput::End(size_t) {
    if (frames_.empty()) return true;
    BinaryVectorFrame& frame = frames_.back();
    if (frame.depth == 0) {
        frames_.pop_back();
    } else if (frame.remaining != 0) {
        if (--frame.depth == 0) --frame.remaining;
    }
    return true;
}

size_t CBinaryVectorInput::Remaining() const {
    if (buffer_ == &embedded_) return embedded_.Left();
    const uint8_t* current = buffer_->GetCurrent();
    const uint8_t* end = buffer_->GetEnd();
    return current != nullptr && end > current ? static_cast<size_t>(end - current) : 0;
}

bool CBinaryVectorInput::ReadLength(uint64_t& length) {
    return TakeLittle(Direct(), *buffer_, length);
}

bool CBinaryVectorInput::Read(const char*, std::function<void(const DataSpan&)> consumer) {
    const auto held = BM::TakeCallable(consumer);
    uint64_t length = 0;
    if (!ReadLength(length) || length > Remaining()) return false;
    DataSpan span;
    if (length != 0) {
        span.data = buffer_->GetCurrent();
        span.size = static_cast<size_t>(length);
        buffer_->Limit(span.size);
    }
    held(span);
    return true;
}

bool CBinaryVectorInput::Read(const char*, BM::CDateTime&) {
    return false;
}

bool CBinaryVectorInput::Read(const char*, BM::CGuid&) {
    return false;
}

bool CBinaryVectorInput::Read(const char*, std::wstring& value) {
    if (CInputStreamBuffer* direct = Direct()) {
        // The embedded buffer, read in place: the same checks as below, in one pass.
        const uint8_t* prefix = direct->Take(8);
        if (prefix == nullptr) return false;
        const uint64_t length = DecodeLittle<uint64_t>(prefix);
        // Compared as units, not as 2 * length bytes, which would wrap for lengths from 2^63 on.
        if (length > direct->Left() / 2) return false;
        const auto units = static_cast<size_t>(length);
        if (units == 0) {
            value.clear();
            return true;
        }
        AssignUnits(value, direct->Take(2 * units), units);
        return true;
    }
    return ReadWideThroughBuffer(value);
}

bool CBinaryVectorInput::ReadWideThroughBuffer(std::wstring& value) {
    uint64_t length = 0;
    if (!ReadLength(length)) return false;
    if (length == 0) {
        value.clear();
        return true;
    }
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
        value.assign(reinterpret_cast<const char*>(direct->Take(size)), size);
        return true;
    }
    value.resize(static_cast<size_t>(length));
    const bool read = buffer_->ReadBytes(value.data(), value.size());
    if (!read) value.clear();
    return read;
}

bool CBinaryVectorInput::Read(const char*, double& value) {
    uint64_t bits = 0;
    if (!TakeLittle(Direct(), *buffer_, bits)) return false;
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

bool CBinaryVectorInput::Read(const char*, bool& value) {
    uint8_t byte = 0;
    if (!TakeLittle(Direct(), *buffer_, byte)) return false;
    // The writer produces only 0 and 1; any other byte is taken as true.
    value = byte != 0;
    return true;
}

// ---- CBinaryVectorOutput ------------------------------------------------------------------

CBinaryVectorOutput::CBinaryVectorOutput() = default;

CBinaryVectorOutput::~CBinaryVectorOutput() = default;

void CBinaryVectorOutput::SetTarget(std::vector<uint8_t>* target) {
    sink_.Buffer()->SetTarget(target);
    frames_.clear();
}

void CBinaryVectorOutput::SetBuffer(CV::IOutputStreamBuffer* buffer) {
    sink_.SetBuffer(buffer);
    frames_.clear();
}

CV::IOutputStreamBuffer* CBinaryVectorOutput::GetBuffer() {
    return sink_.Buffer();
}

template <typename T>
void CBinaryVectorOutput::PutLittle(T value) {
    char* out = sink_.Open(sizeof(T));
    EncodeLittle(value, reinterpret_cast<uint8_t*>(out));
    sink_.Close(out + sizeof(T));
}

bool CBinaryVectorOutput::BeginObject(const char*, uint32_t) {
    if (frames_.empty()) return true;
    BinaryVectorFrame& frame = frames_.back();
    if (frame.depth == 0 && frame.remaining == 0) return false;  // every element already written
    ++frame.depth;
    return true;
}

bool CBinaryVectorOutput::BeginCollection(const char*, size_t count) {
    PutLittle(static_cast<uint64_t>(count));
    frames_.push_back({count, count, 0});
    return true;
}

bool CBinaryVectorOutput::End(size_t count) {
    if (frames_.empty()) return true;
    BinaryVectorFrame& frame = frames_.back();
    if (frame.depth == 0) {
        const BinaryVectorFrame closed = frame;
        frames_.pop_back();
        return count == 0 || (closed.remaining == 0 && closed.total == count);
    }
    if (frame.remaining == 0) return false;
    if (--frame.depth == 0) --frame.remaining;
    return true;
}

void CBinaryVectorOutput::Write(const char*, std::function<const DataSpan&()> producer) {
    const auto held = BM::TakeCallable(producer);
    const DataSpan& span = held();
    // A span without bytes behind it is written as empty rather than read through.
    const size_t size = span.data != nullptr ? span.size : 0;
    PutLittle(static_cast<uint64_t>(size));
    sink_.Put(span.data, size);
}

void CBinaryVectorOutput::Write(const char*, const BM::CDateTime&) {}

void CBinaryVectorOutput::Write(const char*, const BM::CGuid&) {}

void CBinaryVectorOutput::Write(const char*, const std::wstring& value) {
    const size_t count = value.size();
    // Nearly every text: one unit per element, straight into the embedded buffer's vector.
    if (std::vector<uint8_t>* target = sink_.DirectTarget();
        target != nullptr && count <= kDirectPiece) {
        const size_t at = target->size();
        target->resize(at + 8 + 2 * count);
        uint8_t* out = target->data() + at;
        if (EncodeSingleUnits(value.data(), count, out + 8)) {
            EncodeLittle(static_cast<uint64_t>(count), out);
            return;
        }
        target->resize(at);  // the text needs pairs
    }
    WriteWideInPieces(value);
}

void CBinaryVectorOutput::WriteWideInPieces(const std::wstring& value) {
    const size_t count = value.size();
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
        PutLittle(static_cast<uint64_t>(CountUnits(value)));
        for (size_t done = 0; done < count;) {
            const size_t take = count - done < piece ? count - done : piece;
            auto* out = reinterpret_cast<uint8_t*>(sink_.Open(kUnitRoom * take));
            const wchar_t* in = value.data() + done;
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
    PutLittle(static_cast<uint64_t>(value.size()));
    sink_.Put(value.data(), value.size());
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
    sink_.Put(static_cast<char>(value));
}
void CBinaryVectorOutput::Write(const char*, bool value) {
    sink_.Put(value ? '\x01' : '\x00');
}
