// The project converters (kinds 3 to 6), which travel in the payload envelope: runtime
// information, variable permission, archive and archive variable. A parent makes the
// converters of its nested objects on its own stream; siblings serve further objects.
#pragma once

#include <cstdint>
#include <memory>

#include "converters/Converter.h"

namespace DH {
namespace Project {

// Fields: "Name" (wide), "RuntimeInstances" (hook, GUID elements), "Rsa" (wide),
// "VariablePermissions" (hook), "Archives" (hook). Writing calls every hook, even after one
// failed, and is true only when all three succeeded.
class CRuntimeInfoPayloadConverter : public CPayloadConverter {
public:
    CRuntimeInfoPayloadConverter(uint32_t format, bool input);
    explicit CRuntimeInfoPayloadConverter(const CConverter& parent);

    const char* GetPropertyName(uint32_t index) override;
    // Index 3: a variable permission converter, index 4: an archive converter; else empty.
    std::unique_ptr<CV::IConverter> CreateSubConverter(uint32_t index) override;
    std::unique_ptr<CV::IConverter> CreateSibling() override;  // record left empty
    void InitProperties() override;
    bool ReadProperties(PropertyList& record) override;
    bool WriteProperties(const PropertyList& record) override;

    // Index 1 only: the runtime instances, one nameless GUID per element.
    bool CanWriteElement(uint32_t index, const ElementValue& element) override;
    void WriteElement(uint32_t index, const ElementValue& element) override;
    // Index 1 makes the element an empty GUID before reading, so a failed read leaves that.
    bool ReadElement(uint32_t index, ElementValue& element) override;
};

// Fields: "VariableName" (wide), "PermissionLevel" (uint32).
class CVariablePermissionConverter : public CPayloadConverter {
public:
    CVariablePermissionConverter(uint32_t format, bool input);
    explicit CVariablePermissionConverter(const CConverter& parent);

    const char* GetPropertyName(uint32_t index) override;
    std::unique_ptr<CV::IConverter> CreateSibling() override;  // record left empty
    void InitProperties() override;
    bool ReadProperties(PropertyList& record) override;
    bool WriteProperties(const PropertyList& record) override;  // true
};

// Fields: "Name", "Identifier" (wide), "Variables" (hook), "BaseArchiveIdentifier" (wide).
// Writing writes the last field even when the hook failed, and returns the hook's result.
class CArchiveConverter : public CPayloadConverter {
public:
    CArchiveConverter(uint32_t format, bool input);
    explicit CArchiveConverter(const CConverter& parent);

    const char* GetPropertyName(uint32_t index) override;
    // Index 2: an archive variable converter; else empty.
    std::unique_ptr<CV::IConverter> CreateSubConverter(uint32_t index) override;
    std::unique_ptr<CV::IConverter> CreateSibling() override;  // record left empty
    void InitProperties() override;
    bool ReadProperties(PropertyList& record) override;
    bool WriteProperties(const PropertyList& record) override;
};

}  // namespace Project

namespace CommonArchive {

// Fields: "VariableName" (wide), "AggregationType" (uint32).
class CArchiveVariableConverter : public CPayloadConverter {
public:
    CArchiveVariableConverter(uint32_t format, bool input);
    explicit CArchiveVariableConverter(const CConverter& parent);

    const char* GetPropertyName(uint32_t index) override;
    std::unique_ptr<CV::IConverter> CreateSibling() override;  // record left empty
    void InitProperties() override;
    bool ReadProperties(PropertyList& record) override;
    bool WriteProperties(const PropertyList& record) override;  // true
};

}  // namespace CommonArchive
}  // namespace DH
