// The provider-list codecs of W4, one pair per contender: decode bytes into host records, encode
// host records into bytes (out cleared first, its capacity kept between calls).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/Records.h"

namespace bench {

using ProviderDecoder = bool (*)(const uint8_t* data, size_t size,
                                 std::vector<ProviderRecord>& out);
using ProviderEncoder = bool (*)(const std::vector<ProviderRecord>& providers,
                                 std::vector<uint8_t>& out);

// The module's kind-2 reader and writer with a sub-converter per provider.
bool DecodeWithPortway(const uint8_t* data, size_t size, std::vector<ProviderRecord>& out);
bool EncodeWithPortway(const std::vector<ProviderRecord>& providers, std::vector<uint8_t>& out);
// The same with one provider sub-converter for the whole list: what the converter made per
// element costs (informational, not how the module's hosts drive it).
bool DecodeWithPortwayOneConverter(const uint8_t* data, size_t size,
                                   std::vector<ProviderRecord>& out);
bool EncodeWithPortwayOneConverter(const std::vector<ProviderRecord>& providers,
                                   std::vector<uint8_t>& out);
// The limit: a bare hand-written loop over the same bytes.
bool DecodeBare(const uint8_t* data, size_t size, std::vector<ProviderRecord>& out);
bool EncodeBare(const std::vector<ProviderRecord>& providers, std::vector<uint8_t>& out);
// msgpack: the same records as an array of five-element arrays, texts as UTF-8 str.
bool DecodeMsgpack(const uint8_t* data, size_t size, std::vector<ProviderRecord>& out);
bool EncodeMsgpack(const std::vector<ProviderRecord>& providers, std::vector<uint8_t>& out);

struct ProviderContender {
    const char* name;
    ProviderDecoder decode;
    ProviderEncoder encode;
    bool binaryVector;  // reads and writes the module's format (msgpack has its own bytes)
};
inline constexpr ProviderContender kProviderContenders[] = {
    {"Portway", DecodeWithPortway, EncodeWithPortway, true},
    {"bare", DecodeBare, EncodeBare, true},
    {"Portway-one-converter", DecodeWithPortwayOneConverter, EncodeWithPortwayOneConverter, true},
    {"msgpack", DecodeMsgpack, EncodeMsgpack, false},
};

}  // namespace bench
