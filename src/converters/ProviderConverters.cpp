#include "converters/ProviderConverters.h"

#include "converters/RecordFields.h"

namespace DH {

namespace {

constexpr FieldSpec kProviderFields[] = {
    {"Type", FieldKind::WideString},    {"InstanceID", FieldKind::WideString},
    {"IsOnline", FieldKind::Bool},      {"ProviderName", FieldKind::WideString},
    {"Version", FieldKind::WideString},
};

constexpr FieldSpec kProvidersFields[] = {
    {"Container", FieldKind::Hook},
};

}  // namespace

CConvProvider::CConvProvider(uint32_t format, bool input) : CConverter(format, input) {}

CConvProvider::CConvProvider(const CConverter& parent) : CConverter(parent) {}

const char* CConvProvider::GetPropertyName(uint32_t index) {
    return FieldName(kProviderFields, index);
}

void CConvProvider::InitProperties() {
    InitRecord(record_, kProviderFields);
}

bool CConvProvider::ReadProperties(PropertyList& record) {
    return ReadFields(input_.get(), kProviderFields, record);
}

bool CConvProvider::WriteProperties(const PropertyList& record) {
    return WriteFields(output_.get(), kProviderFields, record);
}

CConvProviders::CConvProviders(uint32_t format, bool input) : CConverter(format, input) {}

CConvProviders::CConvProviders(const CConverter& parent) : CConverter(parent) {}

const char* CConvProviders::GetPropertyName(uint32_t index) {
    return FieldName(kProvidersFields, index);
}

std::unique_ptr<CV::IConverter> CConvProviders::CreateSubConverter(uint32_t index) {
    if (index != 0) return nullptr;
    auto provider = std::make_unique<CConvProvider>(*this);
    provider->InitProperties();
    return provider;
}

void CConvProviders::InitProperties() {
    InitRecord(record_, kProvidersFields);
}

bool CConvProviders::ReadProperties(PropertyList& record) {
    return ReadFields(input_.get(), kProvidersFields, record);
}

bool CConvProviders::WriteProperties(const PropertyList& record) {
    return WriteFields(output_.get(), kProvidersFields, record);
}

}  // namespace DH
