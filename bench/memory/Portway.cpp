// The module's value tree of a whole document, as the JSON input stream holds it.
#include "json/JsonScanner.h"
#include "json/JsonValue.h"
#include "memory/Measures.h"

namespace bench {

bool HoldPortway(const PaddedPayload& text, const std::function<void()>& hold) {
    CJsonScanner scanner;
    const std::unique_ptr<CJsonObject> root = scanner.Scan(text.data(), text.size());
    if (!root) return false;
    hold();
    return true;
}

}  // namespace bench
