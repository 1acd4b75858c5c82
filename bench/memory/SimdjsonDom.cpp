// simdjson DOM: a fresh parser, whose buffers are the document (tape and string buffer).
#include <simdjson.h>

#include "memory/Measures.h"

namespace bench {

bool HoldSimdjsonDom(const PaddedPayload& text, const std::function<void()>& hold) {
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    if (parser.parse(text.data(), text.size(), false).get(root)) return false;
    hold();
    return true;
}

}  // namespace bench
