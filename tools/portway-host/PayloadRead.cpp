#include "PayloadRead.h"

#include "PayloadStop.h"

namespace host {
namespace {

bool IsSpace(uint8_t byte) {
    return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r';
}

// Where the first top-level value ends, the white space after it included when nothing else
// follows. Only strings and brackets matter to find it, so a depth count does without a stack
// and without a limit: the reader has already accepted the value.
size_t JsonEnd(const std::vector<uint8_t>& bytes) {
    size_t at = 0;
    if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) at = 3;
    while (at < bytes.size() && IsSpace(bytes[at])) ++at;
    size_t depth = 0;
    bool inString = false;
    for (; at < bytes.size(); ++at) {
        const uint8_t byte = bytes[at];
        if (inString) {
            if (byte == '\\') {
                ++at;
            } else if (byte == '"') {
                inString = false;
                if (depth == 0) break;
            }
            continue;
        }
        if (byte == '"') {
            inString = true;
        } else if (byte == '{' || byte == '[') {
            ++depth;
        } else if (byte == '}' || byte == ']') {
            if (depth <= 1) break;
            --depth;
        } else if (depth == 0 && (IsSpace(byte) || byte == ',')) {
            // A scalar at the top: no envelope reader takes one, but its end is here.
            return at;
        }
    }
    size_t end = at < bytes.size() ? at + 1 : bytes.size();
    size_t rest = end;
    while (rest < bytes.size() && IsSpace(bytes[rest])) ++rest;
    return rest == bytes.size() ? rest : end;
}

}  // namespace

PayloadRead ReadPayload(CV::IConverter& reader, const char* name, bool binary,
                        const std::vector<uint8_t>& bytes, RecordNode& record) {
    PayloadRead read;
    read.size = bytes.size();
    read.complete = ReadRecord(reader, name, record);
    if (!read.complete) return read;
    if (binary) {
        // The reader's own record gives the layout; a walk that fails where the reader did not
        // is taken as reading to the end, as the reader saw it.
        const PayloadStop layout = FindBinaryStop(reader, bytes);
        read.end = layout.found ? bytes.size() : layout.end;
    } else {
        read.end = JsonEnd(bytes);
    }
    return read;
}

std::vector<uint8_t> StreamBytes(CV::IConverter& reader) {
    const std::shared_ptr<CV::IInputStream> stream = reader.GetInputStream();
    CV::IInputStreamBuffer* buffer = stream ? stream->GetBuffer() : nullptr;
    if (buffer == nullptr || buffer->GetBegin() == nullptr ||
        buffer->GetEnd() < buffer->GetBegin()) {
        return {};
    }
    return {buffer->GetBegin(), buffer->GetEnd()};
}

std::string LeftOverText(const PayloadRead& read) {
    const size_t left = read.size - read.end;
    return "the record ends at byte " + std::to_string(read.end) + " of " +
           std::to_string(read.size) + "; the " + std::to_string(left) +
           (left == 1 ? " byte after it was" : " bytes after it were") + " not read";
}

}  // namespace host
