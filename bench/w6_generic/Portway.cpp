// The module's scanner building its value tree, as the JSON input stream does on entry, then
// the walk over it. Numbers are read with the value's own Get(double&), as a converter reads a
// floating field; strings by their text.
#include "json/JsonScanner.h"
#include "json/JsonValue.h"
#include "w6_generic/Parsers.h"

namespace bench {
namespace {

void Walk(CJsonValue& value, TreeSums& sums) {
    ++sums.values;
    switch (value.GetKind()) {
    case CJsonValue::kNumber: {
        double number = 0;
        value.Get(number);
        ++sums.numbers;
        sums.numberSum += number;
        break;
    }
    case CJsonValue::kString:
        sums.stringBytes += static_cast<CJsonString&>(value).Text().size();
        break;
    case CJsonValue::kObject: {
        auto& object = static_cast<CJsonObject&>(value);
        const CJsonObject::Member* members = object.GetMembers();
        for (size_t i = 0; i < object.GetMemberCount(); ++i) Walk(*members[i].value, sums);
        break;
    }
    case CJsonValue::kArray: {
        auto& array = static_cast<CJsonArray&>(value);
        array.ResetReadIndex();
        while (CJsonValue* item = array.FindItem(nullptr)) Walk(*item, sums);
        break;
    }
    default:
        break;
    }
}

}  // namespace

TreeSums ParseWithPortway(const PaddedPayload& text) {
    TreeSums sums;
    CJsonScanner scanner;
    const std::unique_ptr<CJsonObject> root = scanner.Scan(text.data(), text.size());
    if (!root) return sums;
    sums.parsed = true;
    sums.rootMembers = root->GetMemberCount();
    Walk(*root, sums);
    return sums;
}

}  // namespace bench
