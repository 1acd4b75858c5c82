// simdjson DOM: one parser kept across texts, parsing the padded text in place.
#include <simdjson.h>

#include "w6_generic/Parsers.h"

namespace bench {
namespace {

void Walk(simdjson::dom::element value, TreeSums& sums) {
    ++sums.values;
    switch (value.type()) {
    case simdjson::dom::element_type::INT64:
    case simdjson::dom::element_type::UINT64:
    case simdjson::dom::element_type::DOUBLE:
        ++sums.numbers;
        // Integers are converted to double as well, so all three number types add to one sum. The
        // unchecked access relies on the case label having established the type, as do the ones
        // below.
        sums.numberSum += value.get_double().value_unsafe();
        break;
    case simdjson::dom::element_type::STRING:
        sums.stringBytes += value.get_string().value_unsafe().size();
        break;
    case simdjson::dom::element_type::OBJECT: {
        // Named, not temporaries: GCC 12 warns about iterators of a temporary object here.
        const simdjson::dom::object object = value.get_object().value_unsafe();
        for (const simdjson::dom::key_value_pair member : object) {
            if (member.value.is_number() && member.key == "Version") {
                ++sums.versions;
                sums.versionSum += member.value.get_double().value_unsafe();
            } else {
                Walk(member.value, sums);
            }
        }
        break;
    }
    case simdjson::dom::element_type::ARRAY: {
        const simdjson::dom::array array = value.get_array().value_unsafe();
        for (const simdjson::dom::element item : array) Walk(item, sums);
        break;
    }
    // Booleans and nulls add to the value count only.
    default:
        break;
    }
}

}  // namespace

TreeSums ParseWithSimdjsonDom(const PaddedPayload& text) {
    // The parser owns the memory that root and its elements refer to, and the next parse reuses
    // it. The walk must therefore finish before another call, and calls must not overlap.
    static simdjson::dom::parser parser;
    TreeSums sums;
    simdjson::dom::element root;
    // Passing false stops simdjson from copying the text to add padding, so readable padding must
    // already follow its last byte. A parse error and a root that is not an object both return
    // with parsed still false.
    if (parser.parse(text.data(), text.size(), false).get(root) || !root.is_object()) return sums;
    sums.parsed = true;
    sums.rootMembers = root.get_object().value_unsafe().size();
    Walk(root, sums);
    return sums;
}

}  // namespace bench
