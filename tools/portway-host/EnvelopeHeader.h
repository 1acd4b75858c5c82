// The envelope around the payloads of kinds 3 to 6, as the tool sees it beside the module: the
// header members and the content's version read from the bytes (the module's reader keeps them
// to itself), and the "CreationTimestamp" member that the module's writer leaves out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace host {

// Kinds 3 to 6 travel in the envelope; the others as binary vectors.
bool IsEnvelopeKind(unsigned kind);

// The five header member names in the order the writer writes them.
extern const char* const kEnvelopeHeaderMembers[5];

struct EnvelopeFacts {
    nlohmann::ordered_json header = nlohmann::ordered_json::object();  // members found, as found
    uint32_t contentVersion = 0;  // "Version" of "Content"; 0 when there is none
};

// The header members (last one wins, as in the module's reader) and the content's version of an
// envelope text, without building its tree. False when the bytes are not JSON as this parser
// knows it; the module's own reader may still accept them.
bool ReadEnvelopeFacts(const std::vector<uint8_t>& bytes, EnvelopeFacts& facts);

// Puts "CreationTimestamp":"<text>" after "PackageVersion" in an envelope as the module's writer
// writes it. False when the bytes do not start as that writer's do.
bool InsertCreationTimestamp(std::vector<uint8_t>& bytes, const std::string& text);

}  // namespace host
