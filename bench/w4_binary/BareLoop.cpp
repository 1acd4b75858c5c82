// The limit of W4: the binary vector decoded and encoded by a bare loop, with the same bounds
// checks a safe reader needs and nothing else.
#include <cstring>
#include <type_traits>

#include "w4_binary/Codecs.h"

namespace bench {
namespace {

class Reader {
public:
    Reader(const uint8_t* data, size_t size) : at_(data), end_(data + size) {}

    bool Count(uint64_t& value) {
        if (end_ - at_ < 8) return false;
        std::memcpy(&value, at_, 8);  // little-endian host
        at_ += 8;
        return true;
    }
    bool Text(std::wstring& out) {
        uint64_t length = 0;
        if (!Count(length) || length > static_cast<uint64_t>(end_ - at_) / 2) return false;
        out.resize(length);
        for (size_t i = 0; i < length; ++i) {
            out[i] = static_cast<wchar_t>(at_[2 * i] | at_[2 * i + 1] << 8);
        }
        at_ += 2 * length;
        return true;
    }
    bool Flag(bool& out) {
        if (at_ == end_) return false;
        out = *at_++ != 0;
        return true;
    }
    size_t Remaining() const { return static_cast<size_t>(end_ - at_); }

private:
    const uint8_t* at_;
    const uint8_t* end_;
};

uint8_t* PutCount(uint8_t* at, uint64_t value) {
    std::memcpy(at, &value, 8);
    return at + 8;
}

uint32_t CodeOf(wchar_t element) {
    return static_cast<uint32_t>(static_cast<std::make_unsigned_t<wchar_t>>(element));
}

// One unit per element, as the module's fast path writes; any is or-ed with every element, so
// that an element above 0xFFFF (a UTF-32 host text) sends the caller to the exact path.
uint8_t* PutText(uint8_t* at, const std::wstring& text, uint32_t& any) {
    at = PutCount(at, text.size());
    for (wchar_t unit : text) {
        const uint32_t code = CodeOf(unit);
        any |= code;
        *at++ = static_cast<uint8_t>(code & 0xFF);
        *at++ = static_cast<uint8_t>((code >> 8) & 0xFF);
    }
    return at;
}

// The exact path: an element above 0xFFFF becomes a surrogate pair, one above 0x10FFFF U+FFFD,
// as the module writes them.
size_t UnitsOf(const std::wstring& text) {
    size_t units = 0;
    for (wchar_t element : text) {
        const uint32_t code = CodeOf(element);
        units += code > 0xFFFF && code <= 0x10FFFF ? 2 : 1;
    }
    return units;
}

void PutUnit(std::vector<uint8_t>& out, uint32_t unit) {
    out.push_back(static_cast<uint8_t>(unit & 0xFF));
    out.push_back(static_cast<uint8_t>((unit >> 8) & 0xFF));
}

void AppendTextExact(std::vector<uint8_t>& out, const std::wstring& text) {
    const size_t at = out.size();
    out.resize(at + 8);
    PutCount(out.data() + at, UnitsOf(text));
    for (wchar_t element : text) {
        const uint32_t code = CodeOf(element);
        if (code <= 0xFFFF) {
            PutUnit(out, code);
        } else if (code <= 0x10FFFF) {
            PutUnit(out, 0xD800 + ((code - 0x10000) >> 10));
            PutUnit(out, 0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            PutUnit(out, 0xFFFD);
        }
    }
}

bool EncodeBareExact(const std::vector<ProviderRecord>& providers, std::vector<uint8_t>& out) {
    out.resize(8);
    PutCount(out.data(), providers.size());
    for (const ProviderRecord& provider : providers) {
        AppendTextExact(out, provider.type);
        AppendTextExact(out, provider.instanceId);
        out.push_back(provider.isOnline ? 1 : 0);
        AppendTextExact(out, provider.providerName);
        AppendTextExact(out, provider.version);
    }
    return true;
}

}  // namespace

bool DecodeBare(const uint8_t* data, size_t size, std::vector<ProviderRecord>& out) {
    Reader reader(data, size);
    out.clear();
    uint64_t count = 0;
    // A provider takes at least 33 bytes, so no count from the wire reserves beyond the input.
    if (!reader.Count(count) || count > reader.Remaining() / 33) return false;
    out.resize(count);
    for (ProviderRecord& provider : out) {
        if (!reader.Text(provider.type) || !reader.Text(provider.instanceId) ||
            !reader.Flag(provider.isOnline) || !reader.Text(provider.providerName) ||
            !reader.Text(provider.version)) {
            return false;
        }
    }
    return true;
}

bool EncodeBare(const std::vector<ProviderRecord>& providers, std::vector<uint8_t>& out) {
    size_t size = 8;
    for (const ProviderRecord& provider : providers) {
        size += 33 + 2 * (provider.type.size() + provider.instanceId.size() +
                          provider.providerName.size() + provider.version.size());
    }
    out.resize(size);
    uint8_t* at = PutCount(out.data(), providers.size());
    uint32_t any = 0;
    for (const ProviderRecord& provider : providers) {
        at = PutText(at, provider.type, any);
        at = PutText(at, provider.instanceId, any);
        *at++ = provider.isOnline ? 1 : 0;
        at = PutText(at, provider.providerName, any);
        at = PutText(at, provider.version, any);
    }
    return any <= 0xFFFF || EncodeBareExact(providers, out);
}

}  // namespace bench
