// A ready message source with texts for the serializer codes of SerializerCodes.h, for hosts,
// tools and tests that want to read why a stream or the JSON reader refused its input.
#pragma once

#include "foundation/Diagnostics.h"

namespace BM::Diag {

// Codes 0..SerializerCode::kLast, without an output of its own (for AddTextSource). Codes 0 to
// 21 carry the catalogue texts of the same meaning. Lives as long as the module is loaded.
const MessageSource& SerializerMessageSource();

}  // namespace BM::Diag
