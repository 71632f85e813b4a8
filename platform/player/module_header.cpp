/*
 * Recognises a module by its signature and works out its full size from the header alone. The
 * channel count comes first because the pattern size depends on it; the order list then gives the
 * pattern count, and the sample headers give the rest. The computed length is not compared with
 * the bytes at hand, so a caller with the whole module must do that.
 */
#include "platform/player/module_header.h"

#include <algorithm>
#include <array>

namespace kalvero::player {

using namespace module_layout;

namespace {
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

int ChannelsOfSignature(std::string_view signature) {
  for (const Signature& s : kSignatures) {
    if (s.text == signature) return s.channels;
  }
  return 0;
}

size_t PatternBytes(int channels) {
  return static_cast<size_t>(kRowsPerPattern) * static_cast<size_t>(channels) * kCellBytes;
}

std::optional<ModuleHeader> ReadModuleHeader(std::span<const uint8_t> head, std::string& error) {
  if (head.size() < kHeaderBytes) {
    error = "shorter than a module header";
    return std::nullopt;
  }
  ModuleHeader header;
  std::string_view signature(reinterpret_cast<const char*>(head.data() + kSignatureAt),
                             kSignatureBytes);
  header.channels = ChannelsOfSignature(signature);
  if (header.channels == 0) {
    error = "not a 31-instrument module (no M.K. or 6CHN signature)";
    return std::nullopt;
  }
  header.songLength = head[kSongLengthAt];
  if (header.songLength < 1 || header.songLength > kOrderSlots) {
    error = "song length " + std::to_string(header.songLength) + " is not 1 to 128";
    return std::nullopt;
  }
  // Patterns count up to the highest one named anywhere in the order list.
  int highest = 0;
  // Slots past songLength count too; skipping them could make length too short and misplace the
  // sample data.
  for (int i = 0; i < kOrderSlots; ++i) {
    int pattern = head[kOrdersAt + static_cast<size_t>(i)];
    if (pattern >= kOrderSlots) {
      error = "order " + std::to_string(i) + " names pattern " + std::to_string(pattern);
      return std::nullopt;
    }
    highest = std::max(highest, pattern);
  }
  header.patterns = highest + 1;
  // With 4 channels a pattern takes 1024 bytes, so 3 patterns end at 1084 + 3072 = 4156.
  size_t length =
      kHeaderBytes + static_cast<size_t>(header.patterns) * PatternBytes(header.channels);
  for (int s = 0; s < kSampleSlots; ++s) {
    length += 2u * BigEndian16(head.data() + SampleHeaderAt(s) + kSampleLengthAt);
  }
  // At most 1084 + 128 * 2048 + 31 * 131070 = 4326398, well within 32 bits.
  header.length = static_cast<uint32_t>(length);
  return header;
}

}  // namespace kalvero::player
