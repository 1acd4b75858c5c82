/*
 * Turns a kind number into a ready converter in two steps: a switch picks the concrete class and
 * its stream format, then the record gets its fields. Both public entries take this one path, and
 * an unknown kind travels along it as an empty pointer.
 */
#include "converters/ConverterFactory.h"

#include "converters/DHConfigurationConverter.h"
#include "converters/IdentityConverters.h"
#include "converters/ProjectConverters.h"
#include "converters/ProviderConverters.h"

namespace {

constexpr uint32_t kBinaryVector = 0;
constexpr uint32_t kPayloadEnvelope = 4;

// Kind and format are separate numbers: kind 5 with input false, for example, is built on format 4
// and so holds an output stream and no input stream.
std::unique_ptr<CConverter> Build(uint32_t kind, bool input) {
    switch (kind) {
        case 0:
            return std::make_unique<CDHConfigurationConverter>(kBinaryVector, input);
        case 1:
            return DH::CConvProvider::Make(kBinaryVector, input);
        case 2:
            return std::make_unique<DH::CConvProviders>(kBinaryVector, input);
        case 3:
            return DH::Project::CRuntimeInfoPayloadConverter::Make(kPayloadEnvelope, input);
        case 4:
            return DH::Project::CVariablePermissionConverter::Make(kPayloadEnvelope, input);
        case 5:
            return DH::Project::CArchiveConverter::Make(kPayloadEnvelope, input);
        case 6:
            return DH::CommonArchive::CArchiveVariableConverter::Make(kPayloadEnvelope, input);
        case 7:
            return std::make_unique<IDS::CConvUserAccountData>(kBinaryVector, input);
        case 8:
            return std::make_unique<IDS::CConvUserInfoData>(kBinaryVector, input);
        default:
            return nullptr;
    }
}

CConverterFactory g_factory;

}  // namespace

std::unique_ptr<CV::IConverter> CConverterFactory::CreateConverter(uint32_t kind, bool input) {
    return Create(kind, input);
}

std::unique_ptr<CConverter> CConverterFactory::Create(uint32_t kind, bool input) {
    std::unique_ptr<CConverter> converter = Build(kind, input);
    // The base constructor leaves the record empty, so a caller of Build that skipped this step
    // would hand out a converter without fields.
    if (converter) converter->InitProperties();
    return converter;
}

CConverterFactory& ConverterFactoryInstance() {
    return g_factory;
}
