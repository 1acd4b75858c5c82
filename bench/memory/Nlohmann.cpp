// nlohmann/json's value tree (std::map objects, std::vector arrays), through std::allocator.
#include <nlohmann/json.hpp>

#include "memory/Measures.h"

namespace bench {

bool HoldNlohmann(const PaddedPayload& text, const std::function<void()>& hold) {
    const nlohmann::json document =
        nlohmann::json::parse(text.data(), text.data() + text.size(), nullptr, false);
    if (document.is_discarded()) return false;
    hold();
    return true;
}

}  // namespace bench
