// The module's scanner building its value tree, as the JSON input stream does on entry.
#include "json/JsonScanner.h"
#include "json/JsonValue.h"
#include "w6_generic/Parsers.h"

namespace bench {

long ParseWithPortway(const PaddedPayload& text) {
    CJsonScanner scanner;
    const std::unique_ptr<CJsonObject> root = scanner.Scan(text.data(), text.size());
    return root ? static_cast<long>(root->GetMemberCount()) : -1;
}

}  // namespace bench
