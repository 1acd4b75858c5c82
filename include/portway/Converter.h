// CV::IConverter: reads a payload record from its input stream or writes it to its output stream.
// Slot order is binary interface with the host.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include <portway/Property.h>
#include <portway/Stream.h>

namespace CV {

// A converter works in one direction: a reader holds only an input stream, a writer only an
// output stream. Sub-converters and siblings share the stream of the converter that made them.
// Callbacks are taken by value and released before each operation returns. A record field of
// the wrong alternative throws std::bad_variant_access; an empty callback std::bad_function_call.
class IConverter {
public:
    virtual ~IConverter() = default;                                                   // slot 0
    virtual const char* GetPropertyName(uint32_t index) = 0;  // slot 1: null past the last field
    virtual std::shared_ptr<IInputStream> GetInputStream() = 0;                        // slot 2
    virtual std::shared_ptr<IOutputStream> GetOutputStream() = 0;                      // slot 3
    virtual std::unique_ptr<IConverter> CreateSubConverter(uint32_t index) = 0;        // slot 4
    virtual std::unique_ptr<IConverter> CreateSibling() = 0;                           // slot 5
    virtual PropertyList& GetProperties() = 0;                                         // slot 6
    virtual void InitProperties() = 0;                                                 // slot 7
    virtual bool BeginObject(const char* name, uint32_t version) = 0;                  // slot 8
    virtual bool EndObject() = 0;                                                      // slot 9
    virtual bool ReadProperties(PropertyList& record) = 0;                             // slot 10
    virtual bool ReadCollection(const char* name, std::function<void(size_t)> onCount,
                                std::function<bool(size_t)> readItem) = 0;             // slot 11
    virtual bool ReadPropertyCollection(
        uint32_t index, std::function<void(size_t)> onCount,
        std::function<bool(size_t, ElementValue&)> storeItem) = 0;                     // slot 12
    virtual bool WriteProperties(const PropertyList& record) = 0;                      // slot 13
    virtual bool WriteCollection(const char* name, size_t count,
                                 std::function<bool(size_t)> writeItem) = 0;           // slot 14
    virtual bool WritePropertyCollection(
        uint32_t index, size_t count,
        std::function<bool(size_t, ElementValue&)> fetchItem) = 0;                     // slot 15
    virtual bool CanWriteElement(uint32_t index, const ElementValue& element) = 0;     // slot 16
    virtual void WriteElement(uint32_t index, const ElementValue& element) = 0;        // slot 17
    virtual bool ReadElement(uint32_t index, ElementValue& element) = 0;               // slot 18
};

}  // namespace CV
