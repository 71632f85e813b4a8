#pragma once
// The printed timeline of a module: its sections, sync points and length.
#include <string>
#include <vector>

#include "artwork/music/song_builder.h"
#include "artwork/music/timeline.h"

namespace kalvero::music {

std::string FormatTimeline(const std::string& name, const BuiltSong& song,
                           const Timeline& timeline);

// Builds each song source and prints their timelines, a blank line between them.
std::string TimelinesOfSongs(const std::vector<std::string>& sourcePaths);

}  // namespace kalvero::music
