#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/player/player_script.h"

namespace kalvero::host {

// The show's timeline as measured and committed beside the songs
// (artwork/music/SHOW-TIMELINE.txt, what kalvero --timeline prints), built
// into the program: what a part's music does while it runs, and how long
// things last.
struct TimelineEntry {
  VirtualTime time = 0;
  std::string kind;  // start, end, module, sync, scene, jump
  std::string text;
};

std::string_view CommittedTimelineText();
std::vector<TimelineEntry> ParseTimeline(std::string_view text);

// The sync bytes the music sets while the part (by file name) runs in the
// show, as a scripted player's events, ticks counted from the part's start;
// nothing when the part is not on the timeline.
std::optional<std::vector<player::ScriptEvent>> PartSyncScript(
    const std::vector<TimelineEntry>& timeline, std::string_view fileName,
    int ticksPerSecond = player::PlayerScript::kDefaultTicksPerSecond);

// From the start of a program (by file name) to its end.
std::optional<VirtualTime> ProgramLength(const std::vector<TimelineEntry>& timeline,
                                         std::string_view fileName);

}  // namespace kalvero::host
