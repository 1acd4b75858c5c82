// Message sources a host registers so that the module's reports by message id reach it as text.
// Without a source, a report by id is delivered to nobody (the module registers none itself).
// C linkage, so that a host that loads the module with dlopen can look the functions up by name.
#pragma once

#include <cstdint>

#include <portway/Diagnostics.h>
#include <portway/Export.h>

namespace BM::Diag {

// Texts for the ids firstId..lastId (both inclusive), texts[id - firstId] a wide printf format in
// the module's dialect (%ls %hs %c %u %d %I64d %I64u %lf). The table, its texts and the output
// must stay alive and unchanged while the source is registered.
struct DiagMessageSource {
    uint32_t firstId;
    uint32_t lastId;
    const wchar_t* const* texts;
    // With an output of its own the source delivers to that output whenever it wants the level.
    // Without one (null) the source only gives texts to the output the host installed with
    // IBaseObject::Create.
    IDiagXOutput* output;
};

extern "C" {

// Appends the source to the list its output chooses; false for a null source, a null table or
// firstId > lastId (nothing is registered then).
PORTWAY_API bool PortwayAddMessageSource(const DiagMessageSource* source);
// Removes the source registered with the same table, from whichever list holds it.
PORTWAY_API void PortwayRemoveMessageSource(const DiagMessageSource* source);
// The module's texts for the codes its streams and JSON reader report (0..24), without an output
// of its own: register it as it is to see parse errors on the installed output. Lives as long as
// the module is loaded.
PORTWAY_API const DiagMessageSource* PortwaySerializerMessageSource();

}  // extern "C"

using AddMessageSourceFunction = bool (*)(const DiagMessageSource*);
using RemoveMessageSourceFunction = void (*)(const DiagMessageSource*);
using SerializerMessageSourceFunction = const DiagMessageSource* (*)();

}  // namespace BM::Diag
