// DH::CConvProvider (kind 1), one provider of a data hub, and DH::CConvProviders (kind 2), the
// provider list, whose only field is the hook that reads or writes the list.
#pragma once

#include <cstdint>
#include <memory>

#include "converters/FieldConverter.h"

namespace DH {

// Fields: "Type", "InstanceID" (wide), "IsOnline" (bool), "ProviderName", "Version" (wide).
class CConvProvider : public CFieldConverter<CConvProvider> {
public:
    using CFieldConverter::CFieldConverter;
    using PooledClass = CConvProvider;  // kept for reuse: it adds no data
    static FieldTable Fields();
    // Made here only, next to its table, so that its functions are the ones with the loops
    // below inlined.
    static std::unique_ptr<CConverter> Make(uint32_t format, bool input);
    // Its table's own loops: the list's elements.
    // NOLINTNEXTLINE(bugprone-exception-escape): as ResetRecord
    static bool ResetFields(PropertyList& record) noexcept;
    static bool ReadBinary(CBinaryVectorInput& stream, PropertyList& record);
    static bool WriteBinary(CBinaryVectorOutput& stream, const PropertyList& record,
                            bool stopAtFailedHook);
};

// Field: "Container" (hook). The converter touches no stream itself: the hook reads or writes
// the list through the collection operations and one CreateSubConverter(0) per provider.
class CConvProviders : public CFieldConverter<CConvProviders> {
public:
    using CFieldConverter::CFieldConverter;
    static FieldTable Fields();

    // Index 0: a CConvProvider on the same stream, already initialised; else empty.
    std::unique_ptr<CV::IConverter> CreateSubConverter(uint32_t index) override;
};

}  // namespace DH
