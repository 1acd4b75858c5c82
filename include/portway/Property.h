// The record model: one field value, one collection element, and a converter's record.
// The variant index order is binary interface with the host: never reorder.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include <portway/DateTime.h>
#include <portway/Guid.h>

using PropertyValue = std::variant<bool,                  // 0
                                   int16_t,               // 1
                                   int32_t,               // 2
                                   int64_t,               // 3
                                   uint8_t,               // 4
                                   uint16_t,              // 5
                                   uint32_t,              // 6
                                   uint64_t,              // 7
                                   float,                 // 8
                                   double,                // 9
                                   std::string,           // 10 narrow (UTF-8)
                                   std::wstring,          // 11 wide (UTF-16)
                                   BM::CDateTime,         // 12
                                   BM::CGuid,             // 13
                                   std::function<bool()>  // 14 hook: reads or writes a nested part
                                   >;

// The same alternatives without the hook.
using ElementValue = std::variant<bool, int16_t, int32_t, int64_t, uint8_t, uint16_t, uint32_t,
                                  uint64_t, float, double, std::string, std::wstring, BM::CDateTime,
                                  BM::CGuid>;

using PropertyList = std::vector<PropertyValue>;
