// The provider list of W4: a seeded generator of provider records and the plain reference
// encoding of a list in the binary vector format (8-byte count, then per provider four
// length-prefixed UTF-16LE strings and a one-byte bool, in field order).
#pragma once

#include <cstdint>
#include <vector>

#include "common/Records.h"

namespace bench {

// The same records for the same seed, on every machine: no clock, no library randomness.
std::vector<ProviderRecord> GenerateProviders(uint64_t seed, size_t count);

std::vector<uint8_t> ReferenceEncodeProviders(const std::vector<ProviderRecord>& providers);

// The W4 list: 10,000 providers from seed 20240229, encoded once.
const std::vector<ProviderRecord>& ProviderList();
const std::vector<uint8_t>& ProviderListBytes();

}  // namespace bench
