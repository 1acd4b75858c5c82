// One payload read through a reader as a whole: the record, and whether the kind's reading
// ended exactly where the payload does. A record read without a refusal may still be of another
// kind (a binary vector is positional, so another kind's passwords then sit under this kind's
// names); the bytes it leaves over are what shows it, and such a read counts as failed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <portway/Converter.h>

#include "RecordReader.h"

namespace host {

struct PayloadRead {
    bool complete = false;  // the reader read the record without a refusal
    size_t end = 0;         // complete: where the kind's reading ended
    size_t size = 0;        // the payload's size
    // Read, and nothing but white space after a JSON envelope's object is left.
    bool Whole() const { return complete && end == size; }
};

// Reads one record with ReadRecord from the reader, whose stream holds `bytes`, and finds where
// the record ends in them: binary vectors by the layout of the reader's record, JSON envelopes
// at the end of the top-level value.
PayloadRead ReadPayload(CV::IConverter& reader, const char* name, bool binary,
                        const std::vector<uint8_t>& bytes, RecordNode& record);

// The bytes the reader's stream holds before reading starts (for a payload the tool did not
// load itself).
std::vector<uint8_t> StreamBytes(CV::IConverter& reader);

// "the record ends at byte 8 of 49; the 41 bytes after it were not read", for a complete read
// that is not whole.
std::string LeftOverText(const PayloadRead& read);

}  // namespace host
