// Date/time text for the peers' contenders: the 28-character form 2024-02-29T12:34:56.1234567Z
// into BM::CDateTime, as the envelope header carries it.
#pragma once

#include <string_view>

#include <portway/DateTime.h>

namespace bench {

// Anything but the exact form leaves the undefined date/time (and false), as the module does.
bool ParseDateTime(std::string_view text, BM::CDateTime& value);

}  // namespace bench
