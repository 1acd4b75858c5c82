// DH::CConvProvider (kind 1), one provider of a data hub, and DH::CConvProviders (kind 2), the
// provider list, whose only field is the hook that reads or writes the list.
#pragma once

#include <cstdint>
#include <memory>

#include "converters/Converter.h"

namespace DH {

// Fields: "Type", "InstanceID" (wide), "IsOnline" (bool), "ProviderName", "Version" (wide).
class CConvProvider : public CConverter {
public:
    CConvProvider(uint32_t format, bool input);
    explicit CConvProvider(const CConverter& parent);

    const char* GetPropertyName(uint32_t index) override;
    void InitProperties() override;
    bool ReadProperties(PropertyList& record) override;         // false at the first failed read
    bool WriteProperties(const PropertyList& record) override;  // true once all are written
};

// Field: "Container" (hook). The converter touches no stream itself: the hook reads or writes
// the list through the collection operations and one CreateSubConverter(0) per provider.
class CConvProviders : public CConverter {
public:
    CConvProviders(uint32_t format, bool input);
    explicit CConvProviders(const CConverter& parent);

    const char* GetPropertyName(uint32_t index) override;
    // Index 0: a CConvProvider on the same stream, already initialised; else empty.
    std::unique_ptr<CV::IConverter> CreateSubConverter(uint32_t index) override;
    void InitProperties() override;
    bool ReadProperties(PropertyList& record) override;         // the hook's result
    bool WriteProperties(const PropertyList& record) override;  // the hook's result
};

}  // namespace DH
