// The reference text of a runtime-information envelope written from a host record: the default
// header the module's writers emit (no CreationTimestamp), then "Content" with version 1, in
// field order, strings escaped only as \b \t \n \f \r \" \/ \\. Plain on purpose: it is the
// yardstick of the writers, not a contender.
#pragma once

#include <string>

#include "common/Records.h"

namespace bench {

std::string ReferenceEnvelopeText(const RuntimeInfoRecord& record);

}  // namespace bench
