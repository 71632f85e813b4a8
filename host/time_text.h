#pragma once
#include <optional>
#include <string_view>

#include "platform/clock.h"

namespace kalvero::host {

// Virtual seconds as the command line writes them ("20", "31.5"): not
// negative, and small enough to stay exact in nanoseconds.
std::optional<VirtualTime> ParseSeconds(std::string_view text);

// "HH:MM:SS" to nanoseconds since midnight.
std::optional<VirtualTime> ParseTimeOfDay(std::string_view text);

}  // namespace kalvero::host
