// The exported registration of message sources, over the diagnostic facility's two lists.
#include <portway/DiagnosticSources.h>

#include "foundation/Diagnostics.h"
#include "foundation/SerializerMessages.h"

namespace BM::Diag {
namespace {

MessageSource ToInternal(const DiagMessageSource& source) {
    return MessageSource{source.firstId, source.lastId, source.texts, source.output};
}

}  // namespace

bool PortwayAddMessageSource(const DiagMessageSource* source) {
    // Both ids belong to the range, so firstId equal to lastId is accepted as a source of one
    // message.
    if (source == nullptr || source->texts == nullptr || source->firstId > source->lastId) {
        return false;
    }
    // The output decides which list takes the source: one without an output is registered as texts
    // only.
    if (source->output != nullptr) {
        AddMessageSource(ToInternal(*source));
    } else {
        AddTextSource(ToInternal(*source));
    }
    return true;
}

void PortwayRemoveMessageSource(const DiagMessageSource* source) {
    if (source != nullptr) RemoveMessageSource(ToInternal(*source));
}

const DiagMessageSource* PortwaySerializerMessageSource() {
    // Built once, on the first call; later calls return the same address, which stays valid until
    // static destruction.
    static const DiagMessageSource serializer = [] {
        const MessageSource& internal = SerializerMessageSource();
        // The null output makes PortwayAddMessageSource treat this source as texts only if the
        // host passes it back.
        return DiagMessageSource{internal.firstId, internal.lastId, internal.texts, nullptr};
    }();
    return &serializer;
}

}  // namespace BM::Diag
