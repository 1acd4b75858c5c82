// Fuzzes the binary-vector readers of kinds 0, 1, 2, 7 and 8 over the same bytes, with hooks
// that read the provider list and the group list as a host does. After the record, the rest
// of the bytes is taken as serialized data: the span handed over must lie inside the input.
// A second read of the same bytes on a fresh reader must agree with the first.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "converters/ConverterFactory.h"
#include "hostile/HostReaders.h"

namespace {

hostile::Reading ReadKind(uint32_t kind, const uint8_t* data, size_t size) {
    std::unique_ptr<CV::IConverter> reader = ConverterFactoryInstance().CreateConverter(kind, true);
    std::shared_ptr<CV::IInputStream> input = reader->GetInputStream();
    input->GetBuffer()->SetData(DataSpan{data, size});
    hostile::Reading reading = hostile::ReadAll(*reader);
    const size_t position = static_cast<size_t>(input->GetBuffer()->GetCurrent() - data);
    fuzz::Require(position <= size);
    input->Read(nullptr, [data, size](const DataSpan& span) {
        if (span.size == 0) return;
        fuzz::Require(span.data >= data &&
                      span.size <= static_cast<size_t>(data + size - span.data));
        volatile uint8_t sum = 0;
        for (size_t i = 0; i < span.size; ++i) sum = static_cast<uint8_t>(sum + span.data[i]);
    });
    return reading;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::InstallDiagnosticsOnce();
    for (const uint32_t kind : {0u, 1u, 2u, 7u, 8u}) {
        fuzz::Require(ReadKind(kind, data, size) == ReadKind(kind, data, size));
    }
    return 0;
}
