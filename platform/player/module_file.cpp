/*
 * Splits a module into bytes for libxmp and a list of its sync commands. ReadModule validates the
 * header, copies header->length bytes and walks the cells by pattern, row and channel, moving each
 * effect 8 from the copy into syncCells. SyncCellsAt needs that order, since it finds a row by
 * binary search.
 */
#include "platform/player/module_file.h"

#include <algorithm>

namespace kalvero::player {

namespace {
constexpr size_t kCellSize = module_layout::kCellBytes;
constexpr uint8_t kSyncEffect = 0x8;
}  // namespace

std::optional<ModuleImage> ReadModule(std::span<const uint8_t> bytes, std::string& error) {
  auto header = ReadModuleHeader(bytes, error);
  if (!header) return std::nullopt;
  // The copy and the cell walk below index up to header->length without checking again.
  if (bytes.size() < header->length) {
    error = "cut short: " + std::to_string(bytes.size()) + " of " + std::to_string(header->length) +
            " bytes";
    return std::nullopt;
  }
  ModuleImage image;
  image.header = *header;
  image.playable.assign(bytes.begin(), bytes.begin() + header->length);
  size_t rowSize = static_cast<size_t>(header->channels) * kCellSize;
  for (int p = 0; p < header->patterns; ++p) {
    for (int row = 0; row < ModuleHeader::kRows; ++row) {
      uint8_t* cells =
          image.playable.data() + ModuleHeader::kSize + (p * ModuleHeader::kRows + row) * rowSize;
      for (int c = 0; c < header->channels; ++c) {
        uint8_t* cell = cells + c * kCellSize;
        if ((cell[2] & 0x0F) != kSyncEffect) continue;
        // A cell ending in 28h 5Ah gives index 5 and value 10, and is left as 20h 00h.
        image.syncCells.push_back({static_cast<uint8_t>(p), static_cast<uint8_t>(row),
                                   static_cast<uint8_t>(c), static_cast<uint8_t>(cell[3] >> 4),
                                   static_cast<uint8_t>(cell[3] & 0x0F)});
        cell[2] &= 0xF0;  // keep the sample number's low nibble
        cell[3] = 0;
      }
    }
  }
  return image;
}

std::span<const SyncCell> ModuleImage::SyncCellsAt(int pattern, int row) const {
  // Rows stay below 64, so keys are unique: pattern 2, row 5 is 133.
  auto key = [](const SyncCell& c) { return c.pattern * ModuleHeader::kRows + c.row; };
  int wanted = pattern * ModuleHeader::kRows + row;
  auto first = std::lower_bound(syncCells.begin(), syncCells.end(), wanted,
                                [&](const SyncCell& c, int k) { return key(c) < k; });
  auto last = std::upper_bound(first, syncCells.end(), wanted,
                               [&](int k, const SyncCell& c) { return k < key(c); });
  // Empty when the row has no sync cells; otherwise a view into syncCells.
  return {syncCells.data() + (first - syncCells.begin()), static_cast<size_t>(last - first)};
}

}  // namespace kalvero::player
