/*
 * Binds a provider and the provider list to their field tables. A provider has compiled loops for
 * binary input and output and for resetting, while initialising and other streams take the general
 * table loops; the list makes provider converters on its own stream.
 */
#include "converters/ProviderConverters.h"

#include "converters/CompiledFields.h"
#include "converters/RecordFields.h"

namespace DH {

namespace {

constexpr FieldSpec kProviderFields[] = {
    {"Type", FieldKind::WideString},    {"InstanceID", FieldKind::WideString},
    {"IsOnline", FieldKind::Bool},      {"ProviderName", FieldKind::WideString},
    {"Version", FieldKind::WideString},
};

// InitRecord leaves this hook empty, and an empty hook counts as failed, so reading and writing
// return false until one is set.
constexpr FieldSpec kProvidersFields[] = {
    {"Container", FieldKind::Hook},
};

}  // namespace

FieldTable CConvProvider::Fields() {
    return kProviderFields;
}

std::unique_ptr<CConverter> CConvProvider::Make(uint32_t format, bool input) {
    return std::make_unique<CConvProvider>(format, input);
}

// NOLINTNEXTLINE(bugprone-exception-escape): as ResetRecord
bool CConvProvider::ResetFields(PropertyList& record) noexcept {
    return CompiledFields::Reset<kProviderFields>(record);
}

bool CConvProvider::ReadBinary(CBinaryVectorInput& stream, PropertyList& record) {
    return CompiledFields::Read<kProviderFields>(stream, record);
}

// The flag arrives false, as kStopAtFailedHook is not set, and this table has no hook it could
// affect.
bool CConvProvider::WriteBinary(CBinaryVectorOutput& stream, const PropertyList& record,
                                bool stopAtFailedHook) {
    return CompiledFields::Write<kProviderFields>(stream, record, stopAtFailedHook);
}

FieldTable CConvProviders::Fields() {
    return kProvidersFields;
}

std::unique_ptr<CV::IConverter> CConvProviders::CreateSubConverter(uint32_t index) {
    if (index != 0) return nullptr;
    return MakeOnSameStream<CConvProvider>(true);
}

}  // namespace DH
