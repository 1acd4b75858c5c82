// simdjson DOM: one parser kept across texts, parsing the padded text in place.
#include <simdjson.h>

#include "w6_generic/Parsers.h"

namespace bench {

long ParseWithSimdjsonDom(const PaddedPayload& text) {
    static simdjson::dom::parser parser;
    simdjson::dom::object root;
    if (parser.parse(text.data(), text.size(), false).get_object().get(root)) return -1;
    return static_cast<long>(root.size());
}

}  // namespace bench
