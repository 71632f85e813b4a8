#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/program.h"

namespace kalvero::host {

// The moment a link to the page names (its address's fragment): an effect
// part by name or file name ("emblem", "KALVERO.005"), or a time of the show
// in seconds from power-on ("t=180").
struct LinkedMoment {
  std::string part;  // the part's file name, or empty for a time
  VirtualTime time = 0;
};

// The moment `link` names; nothing, with `error` set, when it names none.
std::optional<LinkedMoment> ResolveLink(const ProgramRegistry& registry, std::string_view link,
                                        std::string& error);

}  // namespace kalvero::host
