// Places and faults in the JSON texts the tool reads. A description is checked here before the
// JSON library reads it: the library's error quotes the text it last read, and a description of
// kind 7 holds passwords. These name the place (line, column, member path) and the kind of
// fault, never the text's bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace host {

struct SyntaxFault {
    size_t offset = 0;   // the byte at fault, or the text's size when it ended early
    std::string path;    // the member or item being read ("$.Archives[0].Name"), "" after the value
    std::string reason;  // what is wrong, in words: it quotes JSON's own punctuation only
};

// True, with the fault, when the text is not one JSON document (RFC 8259: UTF-8 throughout, an
// optional byte order mark, nothing after the value).
bool FindSyntaxFault(const std::vector<uint8_t>& text, SyntaxFault& fault);

// What stands at a byte where something else belongs: "'}'", "a text", "a word (texts take
// double quotes)", "a control character", "the end of the input"...
std::string DescribeByteAt(const std::vector<uint8_t>& text, size_t at);

// "line 2, column 23" (both from 1; a column counts characters) of a byte offset.
std::string LineAndColumn(const std::vector<uint8_t>& text, size_t offset);

// "line 3, column 18, in $.OldPassword" for a fault.
std::string FaultPlace(const std::vector<uint8_t>& text, const SyntaxFault& fault);

// Paths as the description's errors write them: "$.Name", "$[\"Extra key\"]", "$.Archives[0]".
std::string MemberPath(const std::string& path, const std::string& name);
std::string ItemPath(const std::string& path, size_t index);

}  // namespace host
