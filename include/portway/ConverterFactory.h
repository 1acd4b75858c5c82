// IConverterFactory: makes a reader or writer for one of the nine payload kinds.
#pragma once

#include <cstdint>
#include <memory>

#include <portway/Converter.h>

// Kinds: 0 data-hub configuration, 1 provider, 2 provider list, 3 runtime information,
// 4 variable permission, 5 archive, 6 archive variable, 7 user account data, 8 user information.
class IConverterFactory {
public:
    virtual ~IConverterFactory() = default;  // slot 0; the static factory is never deleted
    // slot 1: the caller owns the result; empty for a kind above 8. input: reader, else writer.
    virtual std::unique_ptr<CV::IConverter> CreateConverter(uint32_t kind, bool input) = 0;
};
