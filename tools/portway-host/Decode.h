// portway-host decode: reads one payload file through a reader of the given kind and prints the
// record with its nested parts, or why it cannot be read.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include <portway/ConverterFactory.h>

#include "RecordReader.h"

namespace host {

// A kind given on the command line: decimal digits only.
bool ParseKind(const std::string& text, unsigned& kind);
// The whole file, when it can be read and is not too large for a payload; else error is set.
bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error);

// The readable name of a converter kind 0..8, or null.
const char* KindName(unsigned kind);

// Kinds 0 to 2, 7 and 8 travel as binary vectors, 3 to 6 as JSON envelopes.
bool IsBinaryKind(unsigned kind);

// Bytes read as a binary kind other than 7 that fit kind 7's layout exactly (or, after a read
// that was not whole, until they end) may be user account data: then every text of the record
// is marked secret (HideTexts), with a note on standard error. True when it was.
bool HideTextsOfAccountData(IConverterFactory& factory, unsigned kind,
                            const std::vector<uint8_t>& bytes, bool whole, RecordNode& record);

// What a failed decode of the bytes as `kind` most likely means: bytes of the other format than
// the kind's, and the other binary kinds whose layout the bytes fit exactly.
std::vector<std::string> DecodeHints(IConverterFactory& factory, unsigned kind,
                                     const std::vector<uint8_t>& bytes);

// An exit code (ExitCodes.h). A read that fails or leaves bytes over prints no record unless
// `partial` asks for what was read.
int RunDecode(std::ostream& out, const std::string& modulePath, const std::string& kindText,
              const std::string& file, bool partial);

}  // namespace host
