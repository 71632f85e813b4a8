#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/player/sound_devices.h"

namespace kalvero::player {

// One entry of the play list: a module to start (file and offset) and/or a
// program to run while the music plays.
struct PlayEntry {
  struct Module {
    std::string file;
    uint32_t offset = 0;
    friend bool operator==(const Module&, const Module&) = default;
  };
  std::optional<Module> module;
  std::string program;  // empty: none
  friend bool operator==(const PlayEntry&, const PlayEntry&) = default;
};

struct PlayerOptions {
  static constexpr int kDefaultIrq = 7;
  static constexpr int kLowestIrq = 2;
  static constexpr int kHighestIrq = 15;
  static constexpr int kDefaultRate = 44000;
  static constexpr int kMinRate = 4000;
  static constexpr int kMaxRate = 49170;  // libxmp's limit

  SoundDevice device = SoundDevice::kSilence;
  int irq = kDefaultIrq;  // the tick line, always kLowestIrq..kHighestIrq
  int rate = kDefaultRate;
  uint8_t volume = 255;
  bool loop = false;
  std::vector<PlayEntry> entries;

  // Output channels of the device: 0 for none.
  int OutputChannels() const;
};

struct OptionFileResult {
  std::optional<PlayerOptions> options;
  std::string error;                  // when options is empty: which line and why
  std::vector<std::string> warnings;  // options ignored or replaced by defaults
};

// Reads the whole option file as the setup and the loader write it.
OptionFileResult ReadOptionFile(std::string_view text);

}  // namespace kalvero::player
