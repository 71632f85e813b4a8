#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"

namespace kalvero::host {

// Virtual seconds as the command line writes them ("20", "31.5"): not
// negative, and small enough to stay exact in nanoseconds.
std::optional<VirtualTime> ParseSeconds(std::string_view text);

// Virtual seconds the way the command line writes them: "1", "0.25",
// "0.000000001" (no trailing zeros, exact to the nanosecond).
std::string SecondsText(VirtualTime t);

// "HH:MM:SS" to nanoseconds since midnight.
std::optional<VirtualTime> ParseTimeOfDay(std::string_view text);

}  // namespace kalvero::host
