// Fuzzes the runtime-information reader (kind 3, the payload envelope) as a host drives it:
// instances, permissions, archives and their variables, through collections, sub-converters
// and siblings. Reading the same bytes twice on the same reader must give the same result,
// which catches state left behind in the stream by a failed read.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "converters/ConverterFactory.h"
#include "hostile/HostReaders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::InstallDiagnosticsOnce();
    std::unique_ptr<CV::IConverter> reader = ConverterFactoryInstance().CreateConverter(3, true);
    reader->GetInputStream()->GetBuffer()->SetData(DataSpan{data, size});
    const hostile::Reading first = hostile::ReadAll(*reader);
    reader->GetInputStream()->GetBuffer()->SetData(DataSpan{data, size});
    const hostile::Reading second = hostile::ReadAll(*reader);
    fuzz::Require(first == second);
    return 0;
}
