#pragma once
// Turns a song's source into the module it describes, samples synthesised.
#include <string>
#include <vector>

#include "artwork/music/protracker.h"
#include "artwork/music/song_source.h"

namespace kalvero::music {

struct BuiltSection {
  std::string name;
  int firstOrder = 0;
  int orderCount = 0;
};

struct BuiltSong {
  Module module;
  std::vector<BuiltSection> sections;
};

// Throws std::runtime_error for a source that names what it does not define,
// overfills a pattern or cannot reach its size exactly.
BuiltSong BuildSong(const SongSource& song);

}  // namespace kalvero::music
