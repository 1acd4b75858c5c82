// Fuzzes writer/reader pairs: the first byte picks one of the nine kinds, the rest becomes the
// values of a record and of its nested parts. What the writer of a kind wrote, the reader of the
// same kind must read back equal, nested parts included. The envelope writer leaves out the
// "CreationTimestamp" member that its reader requires, so the member is added before reading.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "converters/ConverterFactory.h"
#include "hostile/HostReaders.h"

namespace {

bool IsEnvelopeKind(uint32_t kind) {
    return kind >= 3 && kind <= 6;
}

std::vector<uint8_t> WithTimestamp(const std::vector<uint8_t>& written) {
    static const std::string kFirst = R"({"PackageVersion":1,)";
    std::string text(written.begin(), written.end());
    fuzz::Require(text.rfind(kFirst, 0) == 0);
    text.insert(kFirst.size(), R"("CreationTimestamp":"2024-02-29T12:34:56.1234567Z",)");
    return std::vector<uint8_t>(text.begin(), text.end());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::InstallDiagnosticsOnce();
    if (size == 0) return 0;
    const uint32_t kind = data[0] % 9;
    hostile::ValueSource values(data + 1, size - 1, !IsEnvelopeKind(kind));

    std::unique_ptr<CV::IConverter> writer =
        ConverterFactoryInstance().CreateConverter(kind, false);
    const hostile::Reading expected = hostile::WriteAll(*writer, values);
    fuzz::Require(expected.ok);
    std::vector<uint8_t> bytes = *writer->GetOutputStream()->GetBuffer()->GetTarget();
    if (IsEnvelopeKind(kind)) bytes = WithTimestamp(bytes);

    std::unique_ptr<CV::IConverter> reader = ConverterFactoryInstance().CreateConverter(kind, true);
    reader->GetInputStream()->GetBuffer()->SetData(DataSpan{bytes.data(), bytes.size()});
    const hostile::Reading read = hostile::ReadAll(*reader);
    fuzz::Require(read == expected);
    return 0;
}
