// A record with its hooks blanked out (nullopt), which makes records comparable: the one
// record visitor of the converter, host and hostile-input suites and the fuzz targets.
#pragma once

#include <functional>
#include <optional>
#include <type_traits>
#include <variant>
#include <vector>

#include <portway/Property.h>

namespace test {

using Scalars = std::vector<std::optional<ElementValue>>;

inline Scalars ScalarsOf(const PropertyList& record) {
    Scalars scalars;
    for (const PropertyValue& field : record) {
        scalars.push_back(std::visit(
            [](const auto& value) -> std::optional<ElementValue> {
                if constexpr (std::is_same_v<std::decay_t<decltype(value)>,
                                             std::function<bool()>>) {
                    return std::nullopt;
                } else {
                    return ElementValue{value};
                }
            },
            field));
    }
    return scalars;
}

}  // namespace test
