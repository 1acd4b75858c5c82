// The module's provider-list converters (kind 2) driven as the provider browser's host drives
// them: the "Container" hook reads or writes the collection, one provider sub-converter each.
#include <functional>
#include <memory>
#include <utility>

#include "converters/ConverterFactory.h"
#include "w4_binary/Codecs.h"

namespace bench {
namespace {

using Hook = std::function<bool()>;

// reuse: one provider sub-converter serves every element, so its record keeps its strings'
// storage from one provider to the next.
bool Decode(CV::IConverter& reader, const uint8_t* data, size_t size,
            std::vector<ProviderRecord>& out, bool reuse) {
    // The reader is kept between calls, so each call has to point it at its own bytes first.
    reader.GetInputStream()->GetBuffer()->SetData(DataSpan{data, size});
    out.clear();

    PropertyList& fields = reader.GetProperties();
    // The hook refers to this call's out, so it must be installed anew on each call, before
    // ReadProperties.
    fields[0] = Hook([&reader, &out, reuse] {
        // Lives as long as one run of the hook, so even with reuse each list starts with a new
        // sub-converter.
        std::unique_ptr<CV::IConverter> shared;
        return reader.ReadCollection(
            reader.GetPropertyName(0), [&out](size_t count) { out.reserve(count); },
            [&reader, &out, reuse, &shared](size_t) {
                std::unique_ptr<CV::IConverter> fresh;
                // Without reuse, each element creates a converter in fresh, which is destroyed
                // when the callback returns. With reuse, only the first element finds shared empty
                // and fills it; later elements skip the creation.
                if (!reuse || !shared) (reuse ? shared : fresh) = reader.CreateSubConverter(0);
                CV::IConverter* item = reuse ? shared.get() : fresh.get();
                PropertyList& provider = item->GetProperties();
                bool ok = item->BeginObject(nullptr, 0) && item->ReadProperties(provider);
                // EndObject stands on the left of && so that it runs even when BeginObject or
                // ReadProperties failed; ok still keeps the earlier failure.
                ok = item->EndObject() && ok;
                // The texts are moved out of the property list, not copied. The record is appended
                // before ok is returned, so a provider that failed to read can still be the last
                // element of out. Each std::get needs its property to hold exactly that type,
                // otherwise it throws.
                out.push_back({std::move(std::get<std::wstring>(provider[0])),
                               std::move(std::get<std::wstring>(provider[1])),
                               std::get<bool>(provider[2]),
                               std::move(std::get<std::wstring>(provider[3])),
                               std::move(std::get<std::wstring>(provider[4]))});
                return ok;
            });
    });
    bool ok = reader.BeginObject(nullptr, 0) && reader.ReadProperties(fields);
    return reader.EndObject() && ok;
}

bool Encode(CV::IConverter& writer, const std::vector<ProviderRecord>& providers,
            std::vector<uint8_t>& out, bool reuse) {
    out.clear();
    // The writer is kept between calls while the caller's vector may change, so the target is set
    // each time.
    writer.GetOutputStream()->SetTarget(&out);

    PropertyList& fields = writer.GetProperties();
    fields[0] = Hook([&writer, &providers, reuse] {
        std::unique_ptr<CV::IConverter> shared;
        return writer.WriteCollection(
            writer.GetPropertyName(0), providers.size(),
            [&writer, &providers, reuse, &shared](size_t i) {
                std::unique_ptr<CV::IConverter> fresh;
                if (!reuse || !shared) (reuse ? shared : fresh) = writer.CreateSubConverter(0);
                CV::IConverter* item = reuse ? shared.get() : fresh.get();
                PropertyList& provider = item->GetProperties();
                // Properties are matched by position, so the order here must agree with the
                // indexes Decode reads: 0 type, 1 instanceId, 2 isOnline, 3 providerName, 4
                // version.
                provider[0] = providers[i].type;
                provider[1] = providers[i].instanceId;
                provider[2] = providers[i].isOnline;
                provider[3] = providers[i].providerName;
                provider[4] = providers[i].version;
                bool ok = item->BeginObject(nullptr, 0) && item->WriteProperties(provider);
                return item->EndObject() && ok;
            });
    });
    bool ok = writer.BeginObject(nullptr, 0) && writer.WriteProperties(fields);
    return writer.EndObject() && ok;
}

// Created on first use and then shared by both decode variants, so repeated calls do not pay for
// building the outer converter. Decodes must not overlap, since they would share its input stream
// and properties.
CV::IConverter& Reader() {
    static const std::unique_ptr<CV::IConverter> converter =
        ConverterFactoryInstance().CreateConverter(2, true);
    return *converter;
}

// The counterpart for both encode variants; the false argument selects the writing direction.
CV::IConverter& Writer() {
    static const std::unique_ptr<CV::IConverter> converter =
        ConverterFactoryInstance().CreateConverter(2, false);
    return *converter;
}

}  // namespace

bool DecodeWithPortway(const uint8_t* data, size_t size, std::vector<ProviderRecord>& out) {
    return Decode(Reader(), data, size, out, false);
}

bool EncodeWithPortway(const std::vector<ProviderRecord>& providers, std::vector<uint8_t>& out) {
    return Encode(Writer(), providers, out, false);
}

bool DecodeWithPortwayOneConverter(const uint8_t* data, size_t size,
                                   std::vector<ProviderRecord>& out) {
    return Decode(Reader(), data, size, out, true);
}

bool EncodeWithPortwayOneConverter(const std::vector<ProviderRecord>& providers,
                                   std::vector<uint8_t>& out) {
    return Encode(Writer(), providers, out, true);
}

}  // namespace bench
