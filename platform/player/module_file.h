#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kalvero::player {

// The parts of a 31-instrument module the player needs before libxmp sees it.
struct ModuleHeader {
  static constexpr size_t kSize = 1084;  // up to and including the signature
  static constexpr int kRows = 64;

  int channels = 0;
  int patterns = 0;
  int songLength = 0;
  uint32_t length = 0;  // the whole module: header, patterns, sample data
};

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

// Reads the header from the module's first kSize bytes.  error says why not.
std::optional<ModuleHeader> ReadModuleHeader(std::span<const uint8_t> head, std::string& error);
// Reads a whole module (at least header.length bytes; more are ignored).
std::optional<ModuleImage> ReadModule(std::span<const uint8_t> bytes, std::string& error);

}  // namespace kalvero::player
