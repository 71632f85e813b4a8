#pragma once
// What a listener hears in a module, in figures: how much of it is heard twice
// note for note, how much snap its kicks have, where its highs sit, how loud
// each section is.  Measured from the module played as the show's player mixes it.
#include <string>
#include <vector>

#include "artwork/music/song_builder.h"

namespace kalvero::music {

struct KickMeasure {
  std::string name;
  int note = 0;             // the note it is played at most
  double shareAbove1k = 0;  // of the energy in its first 15 ms
};

struct SectionLoudness {
  std::string name;
  double from = 0, to = 0;  // seconds
  double db = 0;            // mean power of the stereo mix, dB of full scale
};

struct ModuleMeasures {
  double seconds = 0;
  int repeatedOrders = 0;  // orders whose rows all came before, in the same order
  double repeatedSeconds = 0;
  int longestRepeatBars = 0;  // longest run of bars heard before, note for note
  std::vector<KickMeasure> kicks;
  double highBalanceDb = 0;  // left minus right above 1 kHz; positive: to the left
  double lowBalanceDb = 0;   // the same below 150 Hz
  struct ChannelShare {
    double highs = 0;  // of the energy above 1 kHz that the channels make alone
    double lows = 0;   // of the energy below 150 Hz
    bool left = false;
  };
  std::vector<ChannelShare> channels;  // by module channel
  double share2to8k = 0;               // of the mix's energy
  std::vector<SectionLoudness> sections;
};

// Plays the module once through the show's player (stereo, 44000 Hz) and measures it;
// with `solo` (1-based) only that channel sounds.
ModuleMeasures MeasureModule(const BuiltSong& song, int solo = 0);

// The figures as lines of text, the module named `name`.
std::string MeasuresReport(const std::string& name, const ModuleMeasures& measures);

}  // namespace kalvero::music
