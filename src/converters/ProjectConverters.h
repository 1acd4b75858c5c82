// The project converters (kinds 3 to 6), which travel in the payload envelope: runtime
// information, variable permission, archive and archive variable. A parent makes the
// converters of its nested objects on its own stream; siblings serve further objects.
#pragma once

#include <cstdint>
#include <memory>

#include "converters/FieldConverter.h"

namespace DH {
namespace Project {

// Fields: "Name" (wide), "RuntimeInstances" (hook, GUID elements), "Rsa" (wide),
// "VariablePermissions" (hook), "Archives" (hook). Writing calls every hook, even after one
// failed, and is true only when all three succeeded.
class CRuntimeInfoPayloadConverter : public CPayloadFieldConverter<CRuntimeInfoPayloadConverter> {
public:
    using CPayloadFieldConverter::CPayloadFieldConverter;
    using PooledClass = CRuntimeInfoPayloadConverter;  // kept for reuse: it adds no data
    static FieldTable Fields();
    // Made here only, next to its table, so that its functions are the ones with the loops
    // below inlined.
    static std::unique_ptr<CConverter> Make(uint32_t format, bool input);
    // Its table's own loops.
    static void InitFields(PropertyList& record);
    // NOLINTNEXTLINE(bugprone-exception-escape): as ResetRecord
    static bool ResetFields(PropertyList& record) noexcept;
    static bool ReadStream(CV::IInputStream* stream, PropertyList& record);
    static bool ReadStream(CJsonInputStream& stream, PropertyList& record);

    // Index 3: a variable permission converter, index 4: an archive converter; else empty.
    std::unique_ptr<CV::IConverter> CreateSubConverter(uint32_t index) override;

    // Index 1 only: the runtime instances, one nameless GUID per element.
    bool CanWriteElement(uint32_t index, const ElementValue& element) override;
    void WriteElement(uint32_t index, const ElementValue& element) override;
    // Index 1 makes the element an empty GUID before reading, so a failed read leaves that.
    bool ReadElement(uint32_t index, ElementValue& element) override;
};

// Fields: "VariableName" (wide), "PermissionLevel" (uint32).
class CVariablePermissionConverter : public CPayloadFieldConverter<CVariablePermissionConverter> {
public:
    using CPayloadFieldConverter::CPayloadFieldConverter;
    using PooledClass = CVariablePermissionConverter;  // kept for reuse: it adds no data
    static FieldTable Fields();
    // Made here only, next to its table, so that its functions are the ones with the loops
    // below inlined.
    static std::unique_ptr<CConverter> Make(uint32_t format, bool input);
    // Its table's own loops.
    static void InitFields(PropertyList& record);
    // NOLINTNEXTLINE(bugprone-exception-escape): as ResetRecord
    static bool ResetFields(PropertyList& record) noexcept;
    static bool ReadStream(CV::IInputStream* stream, PropertyList& record);
    static bool ReadStream(CJsonInputStream& stream, PropertyList& record);
};

// Fields: "Name", "Identifier" (wide), "Variables" (hook), "BaseArchiveIdentifier" (wide).
// Writing writes the last field even when the hook failed, and returns the hook's result.
class CArchiveConverter : public CPayloadFieldConverter<CArchiveConverter> {
public:
    using CPayloadFieldConverter::CPayloadFieldConverter;
    using PooledClass = CArchiveConverter;  // kept for reuse: it adds no data
    static FieldTable Fields();
    // Made here only, next to its table, so that its functions are the ones with the loops
    // below inlined.
    static std::unique_ptr<CConverter> Make(uint32_t format, bool input);
    // Its table's own loops.
    static void InitFields(PropertyList& record);
    // NOLINTNEXTLINE(bugprone-exception-escape): as ResetRecord
    static bool ResetFields(PropertyList& record) noexcept;
    static bool ReadStream(CV::IInputStream* stream, PropertyList& record);
    static bool ReadStream(CJsonInputStream& stream, PropertyList& record);

    // Index 2: an archive variable converter; else empty.
    std::unique_ptr<CV::IConverter> CreateSubConverter(uint32_t index) override;
};

}  // namespace Project

namespace CommonArchive {

// Fields: "VariableName" (wide), "AggregationType" (uint32).
class CArchiveVariableConverter : public CPayloadFieldConverter<CArchiveVariableConverter> {
public:
    using CPayloadFieldConverter::CPayloadFieldConverter;
    using PooledClass = CArchiveVariableConverter;  // kept for reuse: it adds no data
    static FieldTable Fields();
    // Made here only, next to its table, so that its functions are the ones with the loops
    // below inlined.
    static std::unique_ptr<CConverter> Make(uint32_t format, bool input);
    // Its table's own loops.
    static void InitFields(PropertyList& record);
    // NOLINTNEXTLINE(bugprone-exception-escape): as ResetRecord
    static bool ResetFields(PropertyList& record) noexcept;
    static bool ReadStream(CV::IInputStream* stream, PropertyList& record);
    static bool ReadStream(CJsonInputStream& stream, PropertyList& record);
};

}  // namespace CommonArchive
}  // namespace DH
