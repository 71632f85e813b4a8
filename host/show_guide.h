#pragma once
#include <array>
#include <string>
#include <string_view>

#include "platform/program.h"

namespace kalvero::host {

// What a viewer or a tester wants to know of each effect part: where it is
// in the show, which module plays under it and what ends it.
struct PartGuide {
  std::string_view file;
  std::string_view what;
  int module;
  std::string_view endsOn;
};

inline constexpr std::array<PartGuide, 8> kShowParts = {{
    {"KALVERO.001", "falcon, title screens, dot logo, scroll, scroller", 1,
     "sync byte 0 = 1..4 (title screens), 1 = 1 (scatter); then its own fade"},
    {"KALVERO.002", "textured cube", 2,
     "sync byte 2 = 1 (cross-fade and tumble), 2 (recede), 3 (end)"},
    {"KALVERO.003", "curving tunnel", 2, "sync byte 3"},
    {"KALVERO.004", "plasma", 2, "sync byte 4"},
    {"KALVERO.005", "shaded emblem", 2, "sync byte 5 = 1 (first burst), 2 (final burst)"},
    {"KALVERO.006", "landscape flight", 2, "sync byte 6"},
    {"KALVERO.007", "picture morph", 2, "none: four runs and its own fade"},
    {"KALVERO.008", "waving text pages", 3, "none: its 38th page, or Escape"},
}};

// The program an effect part's name or id (KALVERO.005, emblem) names;
// nullptr when none of the show's parts answers to it.
const ProgramInfo* FindShowPart(const ProgramRegistry& registry, std::string_view name);

// The --list text: every program the build has, with the parts' places.
std::string ProgramList(const ProgramRegistry& registry);

}  // namespace kalvero::host
