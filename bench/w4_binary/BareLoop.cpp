// The limit of W4: the binary vector decoded and encoded by a bare loop, with the same bounds
// checks a safe reader needs and nothing else.
#include <cstring>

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

uint8_t* PutText(uint8_t* at, const std::wstring& text) {
    at = PutCount(at, text.size());
    for (wchar_t unit : text) {
        *at++ = static_cast<uint8_t>(unit & 0xFF);
        *at++ = static_cast<uint8_t>((unit >> 8) & 0xFF);
    }
    return at;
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
    for (const ProviderRecord& provider : providers) {
        at = PutText(at, provider.type);
        at = PutText(at, provider.instanceId);
        *at++ = provider.isOnline ? 1 : 0;
        at = PutText(at, provider.providerName);
        at = PutText(at, provider.version);
    }
    return true;
}

}  // namespace bench
