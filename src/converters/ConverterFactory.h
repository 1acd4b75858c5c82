// CConverterFactory: builds the reader or writer of each of the nine payload kinds, with the
// stream format of the kind and its record initialised.
#pragma once

#include <cstdint>
#include <memory>

#include <portway/ConverterFactory.h>

#include "converters/Converter.h"

// Stateless; one instance lives as long as the module.
class CConverterFactory final : public IConverterFactory {
public:
    // Empty for a kind above 8.
    std::unique_ptr<CV::IConverter> CreateConverter(uint32_t kind, bool input) override;
    // The same converter as the module's own type, for the host objects that load payloads
    // into it.
    std::unique_ptr<CConverter> Create(uint32_t kind, bool input);
};

// The module's one factory, which the base object hands to the host. Never deleted.
CConverterFactory& ConverterFactoryInstance();
