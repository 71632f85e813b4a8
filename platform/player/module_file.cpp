#include "platform/player/module_file.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace kalvero::player {

namespace {
constexpr size_t kSampleHeaders = 20;
constexpr size_t kSampleHeaderSize = 30;
constexpr int kSamples = 31;
constexpr size_t kSongLength = 950;
constexpr size_t kOrders = 952;
constexpr int kOrderCount = 128;
constexpr size_t kSignature = 1080;
constexpr int kCellSize = 4;
constexpr uint8_t kSyncEffect = 0x8;

struct Signature {
  std::string_view text;
  int channels;
};
constexpr std::array<Signature, 5> kSignatures = {
    {{"M.K.", 4}, {"M!K!", 4}, {"4CHN", 4}, {"6CHN", 6}, {"8CHN", 8}}};

uint16_t BigEndian16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] << 8 | p[1]);
}
}  // namespace

std::optional<ModuleHeader> ReadModuleHeader(std::span<const uint8_t> head, std::string& error) {
  if (head.size() < ModuleHeader::kSize) {
    error = "shorter than a module header";
    return std::nullopt;
  }
  ModuleHeader header;
  std::string_view signature(reinterpret_cast<const char*>(head.data() + kSignature), 4);
  for (const Signature& s : kSignatures) {
    if (s.text == signature) header.channels = s.channels;
  }
  if (header.channels == 0) {
    error = "not a 31-instrument module (no M.K. or 6CHN signature)";
    return std::nullopt;
  }
  header.songLength = head[kSongLength];
  if (header.songLength < 1 || header.songLength > kOrderCount) {
    error = "song length " + std::to_string(header.songLength) + " is not 1 to 128";
    return std::nullopt;
  }
  // Patterns count up to the highest one named anywhere in the order list.
  int highest = 0;
  for (int i = 0; i < kOrderCount; ++i) {
    int pattern = head[kOrders + i];
    if (pattern >= kOrderCount) {
      error = "order " + std::to_string(i) + " names pattern " + std::to_string(pattern);
      return std::nullopt;
    }
    highest = std::max(highest, pattern);
  }
  header.patterns = highest + 1;
  uint32_t length = ModuleHeader::kSize + static_cast<uint32_t>(header.patterns) *
                                              ModuleHeader::kRows * header.channels * kCellSize;
  for (int s = 0; s < kSamples; ++s) {
    const uint8_t* sample = head.data() + kSampleHeaders + s * kSampleHeaderSize;
    length += 2u * BigEndian16(sample + 22);  // length in words
  }
  header.length = length;
  return header;
}

std::optional<ModuleImage> ReadModule(std::span<const uint8_t> bytes, std::string& error) {
  auto header = ReadModuleHeader(bytes, error);
  if (!header) return std::nullopt;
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
  auto key = [](const SyncCell& c) { return c.pattern * ModuleHeader::kRows + c.row; };
  int wanted = pattern * ModuleHeader::kRows + row;
  auto first = std::lower_bound(syncCells.begin(), syncCells.end(), wanted,
                                [&](const SyncCell& c, int k) { return key(c) < k; });
  auto last = std::upper_bound(first, syncCells.end(), wanted,
                               [&](int k, const SyncCell& c) { return k < key(c); });
  return {first, last};
}

}  // namespace kalvero::player
