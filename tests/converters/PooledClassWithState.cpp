// Must not compile: a class that asks the pool to keep it and adds a member of its own, which
// would carry what it cached into the next converter handed out.
#include "converters/FieldConverter.h"

namespace {

constexpr FieldSpec kFields[] = {{"Value", FieldKind::WideString}};

class CachesAndAsksToBeKept : public CFieldConverter<CachesAndAsksToBeKept> {
public:
    using CFieldConverter::CFieldConverter;
    using PooledClass = CachesAndAsksToBeKept;
    static FieldTable Fields() { return kFields; }
    bool cached = false;
};

}  // namespace

std::unique_ptr<CV::IConverter> MakeOne(const CConverter& parent) {
    return parent.MakeOnSameStream<CachesAndAsksToBeKept>(true);
}
