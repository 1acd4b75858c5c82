// A decoded record as JSON: the field names as the converter gives them, numbers as numbers,
// booleans, texts as UTF-8 strings, GUIDs and date/times in their text forms (null when empty or
// undefined), collections as arrays, nested objects as objects, a secret text as its length.
#pragma once

#include <nlohmann/json.hpp>

#include "RecordReader.h"

namespace host {

// The fields of node as members of one object, in field order. A nested part that was never
// reached is left out; one that stopped early holds what was read.
nlohmann::ordered_json RecordToJson(const RecordNode& node);

// What a password becomes: {"characters": N} (a secret narrow text {"bytes": N}); an object, so
// that it can never be taken for a password text again.
nlohmann::ordered_json PasswordJson(const std::wstring& password);

}  // namespace host
