// Where and why a payload the module refused stops. The module says what it expected but not
// where; these checks walk the same bytes by the layout of the format and name the spot: the
// byte offset, the member or field, and whether the input simply ended.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <portway/Converter.h>

namespace host {

struct PayloadStop {
    bool found = false;       // false: the bytes fit the layout as far as these checks see
    size_t offset = 0;        // where reading stopped
    std::string path;         // e.g. Container[2].ProviderName, Content.Archives[1]
    bool endedEarly = false;  // the input ended; otherwise the bytes do not match
    std::string reason;
    size_t end = 0;  // not found: where the record ends by the layout
};

// Walks a binary vector by the reader's record: its field order and alternatives, its
// sub-converters for nested objects. The only collection of plain values among the binary kinds
// (GROUPS) holds wide strings, and so is every plain collection taken to.
PayloadStop FindBinaryStop(CV::IConverter& reader, const std::vector<uint8_t>& bytes);

// Checks the JSON syntax of an envelope.
PayloadStop FindJsonStop(const std::vector<uint8_t>& bytes);

// A hint when the bytes look like the other format than the kind's ("" when they do not).
std::string FormatHint(bool binaryKind, const std::vector<uint8_t>& bytes);

}  // namespace host
