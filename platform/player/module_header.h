#pragma once
// The header of a 31-instrument module: where its fields lie, the signatures
// and their channels, and how long the whole module is.  The player reads it;
// the music generator and the container write and check modules with it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kalvero::player {

namespace module_layout {
inline constexpr size_t kTitleBytes = 20;
inline constexpr int kSampleSlots = 31;
inline constexpr size_t kSampleHeadersAt = kTitleBytes;
inline constexpr size_t kSampleHeaderBytes = 30;
// In a sample header: the name, then big-endian words that count 2-byte units.
inline constexpr size_t kSampleNameBytes = 22;
inline constexpr size_t kSampleLengthAt = 22;
inline constexpr size_t kFinetuneAt = 24;
inline constexpr size_t kVolumeAt = 25;
inline constexpr size_t kLoopStartAt = 26;
inline constexpr size_t kLoopLengthAt = 28;
inline constexpr size_t kSongLengthAt = 950;
inline constexpr size_t kRestartAt = 951;
inline constexpr size_t kOrdersAt = 952;
inline constexpr int kOrderSlots = 128;
inline constexpr size_t kSignatureAt = 1080;
inline constexpr size_t kSignatureBytes = 4;
inline constexpr size_t kHeaderBytes = kSignatureAt + kSignatureBytes;  // patterns follow
inline constexpr int kRowsPerPattern = 64;
inline constexpr size_t kCellBytes = 4;

constexpr size_t SampleHeaderAt(int slot) {
  return kSampleHeadersAt + static_cast<size_t>(slot) * kSampleHeaderBytes;
}
static_assert(SampleHeaderAt(kSampleSlots) == kSongLengthAt);
static_assert(kOrdersAt + kOrderSlots == kSignatureAt);
}  // namespace module_layout

// Channels of a signature ("M.K.", "6CHN", ...), 0 for one we do not know.
int ChannelsOfSignature(std::string_view signature);
// Bytes of one pattern of that many channels.
size_t PatternBytes(int channels);

struct ModuleHeader {
  static constexpr size_t kSize = module_layout::kHeaderBytes;
  static constexpr int kRows = module_layout::kRowsPerPattern;

  int channels = 0;
  int patterns = 0;
  int songLength = 0;
  uint32_t length = 0;  // the whole module: header, patterns, sample data
};

// Reads the header from the module's first kSize bytes.  error says why not.
std::optional<ModuleHeader> ReadModuleHeader(std::span<const uint8_t> head, std::string& error);

}  // namespace kalvero::player
