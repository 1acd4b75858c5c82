// The module's kind-3 reader, driven as a host drives it from a subscription callback: the
// payload goes under the input stream with SetData, the hooks read the nested collections, one
// converter per element (the first from CreateSubConverter, the rest from CreateSibling).
#include <functional>
#include <memory>
#include <utility>
#include <variant>

#include "converters/ConverterFactory.h"
#include "w1_poll/Readers.h"

namespace bench {
namespace {

using Hook = std::function<bool()>;

// Positions in a converter's property list. The first three belong to the envelope's list and the
// last to an archive's, so equal or close numbers are unrelated.
constexpr uint32_t kRuntimeInstances = 1;
constexpr uint32_t kVariablePermissions = 3;
constexpr uint32_t kArchives = 4;
constexpr uint32_t kArchiveVariables = 2;

// Reads the collection of objects under field index of parent, one converter per element.
template <typename Element, typename Fill>
bool ReadObjects(CV::IConverter& parent, uint32_t index, std::vector<Element>& out, Fill fill) {
    // Keeps the last converter alive so that the next element can be made from it. Three elements
    // take one CreateSubConverter call and two CreateSibling calls.
    std::unique_ptr<CV::IConverter> previous;
    return parent.ReadCollection(
        parent.GetPropertyName(index), [&out](size_t count) { out.reserve(count); },
        [&](size_t) {
            std::unique_ptr<CV::IConverter> item;
            if (previous) {
                item = previous->CreateSibling();
                // A sibling gets its properties set up here before fill uses them; the first
                // converter is used as CreateSubConverter returns it.
                item->InitProperties();
            } else {
                item = parent.CreateSubConverter(index);
            }
            out.emplace_back();
            const bool ok = fill(*item, out.back());
            // Moved only after fill is done with the item. This frees the converter before it, so
            // at most two exist at once for a collection.
            previous = std::move(item);
            return ok;
        });
}

bool ReadVariable(CV::IConverter& converter, VariableRecord& out) {
    PropertyList& fields = converter.GetProperties();
    bool ok = converter.BeginObject(nullptr, 0) && converter.ReadProperties(fields);
    // EndObject stands first so that it is called even when the read has failed; with ok in front,
    // && would skip it.
    ok = converter.EndObject() && ok;
    // The text is moved out of the property list, which spares a copy but leaves the field without
    // its value.
    out.name = std::move(std::get<std::wstring>(fields[0]));
    out.value = std::get<uint32_t>(fields[1]);
    return ok;
}

bool ReadArchive(CV::IConverter& converter, ArchiveRecord& out) {
    PropertyList& fields = converter.GetProperties();
    // The hook must be in the list before ReadProperties runs, as that is when the nested
    // variables are read.
    fields[kArchiveVariables] = Hook([&converter, &out] {
        return ReadObjects(converter, kArchiveVariables, out.variables, ReadVariable);
    });
    bool ok = converter.BeginObject(nullptr, 0) && converter.ReadProperties(fields);
    ok = converter.EndObject() && ok;
    out.name = std::move(std::get<std::wstring>(fields[0]));
    out.identifier = std::move(std::get<std::wstring>(fields[1]));
    out.baseArchiveIdentifier = std::move(std::get<std::wstring>(fields[3]));
    return ok;
}

}  // namespace

// Fills the content fields only and leaves record.header alone. The hooks capture this call's
// record by reference, so they are set again on every call.
bool ReadRuntimeInformation(CV::IConverter& reader, RuntimeInfoRecord& record) {
    PropertyList& fields = reader.GetProperties();
    fields[kRuntimeInstances] = Hook([&reader, &record] {
        // The instances are plain GUID values, so they arrive as variants and need no converter of
        // their own, unlike the two object collections below.
        return reader.ReadPropertyCollection(
            kRuntimeInstances, [&record](size_t count) { record.instances.reserve(count); },
            [&record](size_t, ElementValue& element) {
                record.instances.push_back(std::move(std::get<BM::CGuid>(element)));
                return true;
            });
    });
    fields[kVariablePermissions] = Hook([&reader, &record] {
        return ReadObjects(reader, kVariablePermissions, record.permissions, ReadVariable);
    });
    fields[kArchives] = Hook([&reader, &record] {
        return ReadObjects(reader, kArchives, record.archives, ReadArchive);
    });

    bool ok = reader.BeginObject(nullptr, 0) && reader.ReadProperties(fields);
    ok = reader.EndObject() && ok;
    // Fields 0 and 2 are plain text and are collected after the read; the hooks have filled the
    // lists by then.
    record.name = std::move(std::get<std::wstring>(fields[0]));
    record.rsa = std::move(std::get<std::wstring>(fields[2]));
    return ok;
}

bool ReadWithPortway(const PaddedPayload& payload, RuntimeInfoRecord& record) {
    // Built on the first call and reused, so later calls don't pay for creating it. All calls
    // share its state, so they must not overlap.
    static const std::unique_ptr<CV::IConverter> converter =
        ConverterFactoryInstance().CreateConverter(3, true);
    // The new payload has to be in place before the read begins, since the converter still carries
    // the previous call's input.
    converter->GetInputStream()->GetBuffer()->SetData(DataSpan{payload.bytes(), payload.size()});
    return ReadRuntimeInformation(*converter, record);
}

}  // namespace bench
