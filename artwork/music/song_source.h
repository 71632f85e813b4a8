#pragma once
// The readable source of one module: sample recipes, per-channel tracks of
// rows, patterns made of tracks, and the order list in named sections.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "artwork/music/synth.h"

namespace kalvero::music {

struct SampleSource {
  std::string id;    // how tracks name it
  std::string name;  // stored in the module
  int volume = 64;
  std::optional<size_t> length;  // bytes; none = whatever the module size leaves
  SoundRecipe recipe;
  int line = 0;
};

struct TrackRow {
  int row = 0;
  int note = 0;            // 0 = none, 1..36 = C-1..B-3
  std::string instrument;  // empty = none
  int effect = 0;
  int param = 0;
  bool hasEffect = false;
};

struct Track {
  std::string id;
  int rows = 0;
  std::vector<TrackRow> cells;
  int line = 0;
};

struct TrackUse {
  std::string track;  // empty = rest
  int rows = 0;       // for a rest
  int transpose = 0;  // semitones
};

struct CellEffect {
  int row = 0;
  int channel = 0;  // 0-based
  int effect = 0;
  int param = 0;
  int line = 0;
};

struct PatternSource {
  std::string id;
  std::vector<std::vector<TrackUse>> channels;
  std::vector<CellEffect> syncs;  // 8xy
  std::vector<CellEffect> effects;
  int line = 0;
};

struct Section {
  std::string name;
  std::vector<std::string> patterns;
};

struct SongSource {
  std::string title;
  std::string signature;
  int channels = 0;
  size_t size = 0;
  std::vector<SampleSource> samples;
  std::map<std::string, Track> tracks;
  std::vector<PatternSource> patterns;
  std::vector<Section> sections;
};

// Throws std::runtime_error with "name:line: reason" for a malformed source.
SongSource ParseSong(const std::string& text, const std::string& name);
SongSource LoadSong(const std::string& path);

}  // namespace kalvero::music
