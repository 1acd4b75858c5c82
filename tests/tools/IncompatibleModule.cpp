// A module that loads and answers, but is built for another interface version: what an
// outdated library looks like to a host.
#include <portway/BaseObject.h>

namespace {

class IncompatibleBaseObject final : public IBaseObject {
public:
    bool IsCompatible(const char*) override { return false; }
    const wchar_t* GetVersionString() override { return L"never asked"; }
    bool Create(BM::Diag::IDiagXOutput&, uint32_t, uintptr_t) override { return false; }
    void Destroy(BM::Diag::IDiagXOutput&) override {}
    IGlobals& GetGlobals() override { throw 0; }
    IConverterFactory& GetConverterFactory() override { throw 0; }
};

IncompatibleBaseObject baseObject;

}  // namespace

extern "C" PORTWAY_API IBaseObject* GetBaseObject() {
    return &baseObject;
}
