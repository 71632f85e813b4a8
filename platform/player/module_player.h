#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/player/module_file.h"

namespace kalvero::player {

// One module played with libxmp, one tick at a time, with the sync cells that
// were taken out of its patterns.
class ModulePlayer {
 public:
  static constexpr int kNoteChannels = 4;
  static constexpr int kSemitones = 36;  // C-1 .. B-3

  // What one tick produced.
  struct Tick {
    std::span<const int16_t> samples;     // interleaved when stereo; valid until the next tick
    int frames = 0;                       // per output channel
    std::span<const SyncCell> syncCells;  // of the row this tick starts, if it starts one
    // Semitone (0 = C-1) of a note that starts on this tick, by channel 1..4.
    std::array<std::optional<int>, kNoteChannels> newNotes;
  };

  // Null with error set when libxmp refuses the module or the rate.
  static std::unique_ptr<ModulePlayer> Create(ModuleImage image, int rate, int outputChannels,
                                              bool loop, std::string& error);
  ~ModulePlayer();
  ModulePlayer(const ModulePlayer&) = delete;
  ModulePlayer& operator=(const ModulePlayer&) = delete;

  // Plays the next tick, its samples scaled by volume / 255.  Without looping,
  // a module that has come to its end gives silent ticks of its last length.
  Tick PlayTick(uint8_t volume);
  // The next tick is the first of this row.  Brings an ended module back.
  void Jump(int order, int row);
  bool ended() const { return ended_; }
  // Where the last tick played: for tools that look on, not for the show.
  struct Position {
    int order = 0, row = 0, tick = 0;
  };
  const Position& position() const { return position_; }
  int rate() const { return rate_; }
  int outputChannels() const { return outputChannels_; }
  const ModuleImage& image() const { return image_; }

 private:
  ModulePlayer(ModuleImage image, int rate, int outputChannels, bool loop);

  ModuleImage image_;
  int rate_;
  int outputChannels_;
  bool loop_;
  bool ended_ = false;
  int loopsSeen_ = 0;
  int lastFrames_ = 0;
  Position position_;
  void* context_ = nullptr;  // xmp_context
  std::vector<int16_t> samples_;
};

}  // namespace kalvero::player
