// The module's kind-3 writer, driven as a host drives it: the record's values and hooks set,
// one converter per element (the first from CreateSubConverter, the rest from CreateSibling).
#include <functional>
#include <memory>
#include <utility>

#include "converters/ConverterFactory.h"
#include "w3_write/Writers.h"

namespace bench {
namespace {

using Hook = std::function<bool()>;

// The index picks both the property name and the kind of sub-converter, so it must match the slot
// the hook was put in. Each element's converter is kept in previous until the next one has been
// made from it: with three items, 1 comes from 0 and 2 from 1. It is moved there only after fill
// is done with it.
template <typename Element, typename Fill>
bool WriteObjects(CV::IConverter& parent, uint32_t index, const std::vector<Element>& items,
                  Fill fill) {
    std::unique_ptr<CV::IConverter> previous;
    return parent.WriteCollection(parent.GetPropertyName(index), items.size(), [&](size_t i) {
        std::unique_ptr<CV::IConverter> item;
        if (previous) {
            item = previous->CreateSibling();
            item->InitProperties();
        } else {
            item = parent.CreateSubConverter(index);
        }
        const bool ok = fill(*item, items[i]);
        previous = std::move(item);
        return ok;
    });
}

// EndObject stands on the left of && so that it runs even after a failed begin or write; swapping
// the operands would skip it then.
bool WriteVariable(CV::IConverter& converter, const VariableRecord& variable) {
    PropertyList& fields = converter.GetProperties();
    fields[0] = variable.name;
    fields[1] = variable.value;
    bool ok = converter.BeginObject(nullptr, 0) && converter.WriteProperties(fields);
    return converter.EndObject() && ok;
}

bool WriteArchive(CV::IConverter& converter, const ArchiveRecord& archive) {
    PropertyList& fields = converter.GetProperties();
    fields[0] = archive.name;
    fields[1] = archive.identifier;
    // The hook holds references, so it may run only while the converter and the archive are alive.
    // WriteProperties, called below, gets it within that time.
    fields[2] = Hook([&converter, &archive] {
        return WriteObjects(converter, 2, archive.variables, WriteVariable);
    });
    fields[3] = archive.baseArchiveIdentifier;
    bool ok = converter.BeginObject(nullptr, 0) && converter.WriteProperties(fields);
    return converter.EndObject() && ok;
}

}  // namespace

// The converter outlives the call, and so do the hooks stored in its fields, which refer to the
// record of that call. All five slots are therefore set anew each time before anything is written.
void WriteWithPortway(const RuntimeInfoRecord& record, std::vector<uint8_t>& out) {
    static const std::unique_ptr<CV::IConverter> converter =
        ConverterFactoryInstance().CreateConverter(3, false);
    CV::IConverter& writer = *converter;
    // The host points the stream at its own vector, so the text needs no copy afterwards.
    out.clear();
    // Repeated on every call, since the kept stream would otherwise still point at the previous
    // caller's vector.
    writer.GetOutputStream()->SetTarget(&out);

    PropertyList& fields = writer.GetProperties();
    fields[0] = record.name;
    // The GUIDs are plain values, so the lambda only fills in each element and no sub-converter is
    // made for them.
    fields[1] = Hook([&writer, &record] {
        return writer.WritePropertyCollection(1, record.instances.size(),
                                              [&record](size_t i, ElementValue& element) {
                                                  element = record.instances[i];
                                                  return true;
                                              });
    });
    fields[2] = record.rsa;
    fields[3] = Hook(
        [&writer, &record] { return WriteObjects(writer, 3, record.permissions, WriteVariable); });
    fields[4] =
        Hook([&writer, &record] { return WriteObjects(writer, 4, record.archives, WriteArchive); });
    bool ok = writer.BeginObject(nullptr, 1) && writer.WriteProperties(fields);
    ok = writer.EndObject() && ok;
    // Nothing is returned, so an empty vector is how a caller recognises a failed write;
    // half-written text is not left behind.
    if (!ok) out.clear();
}

}  // namespace bench
