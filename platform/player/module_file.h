#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/player/module_header.h"

namespace kalvero::player {

// A sync command of the music: on this row, sync byte `index` := `value`.
struct SyncCell {
  uint8_t pattern = 0;
  uint8_t row = 0;
  uint8_t channel = 0;
  uint8_t index = 0;
  uint8_t value = 0;
  friend bool operator==(const SyncCell&, const SyncCell&) = default;
};

struct ModuleImage {
  ModuleHeader header;
  // The module as libxmp gets it: every sync cell's effect cleared to "none",
  // its note and sample kept.
  std::vector<uint8_t> playable;
  // By pattern, row and channel.
  std::vector<SyncCell> syncCells;

  // The sync cells of one row, in channel order.
  std::span<const SyncCell> SyncCellsAt(int pattern, int row) const;
};

// Reads a whole module (at least header.length bytes; more are ignored).
std::optional<ModuleImage> ReadModule(std::span<const uint8_t> bytes, std::string& error);

}  // namespace kalvero::player
