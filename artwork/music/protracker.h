#pragma once
// The 31-instrument tracker module: its parts in memory, and its bytes.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/player/module_header.h"

namespace kalvero::music {

// The header layout and the signatures are the player's, so what we write is
// what it reads.
inline constexpr int kSampleSlots = player::module_layout::kSampleSlots;
inline constexpr int kRowsPerPattern = player::module_layout::kRowsPerPattern;
inline constexpr int kOrderSlots = player::module_layout::kOrderSlots;
inline constexpr size_t kHeaderBytes = player::module_layout::kHeaderBytes;
using player::ChannelsOfSignature;
using player::PatternBytes;

// Lowest to highest of the three octaves C-1 .. B-3; note numbers count from 1.
inline constexpr int kNoteCount = 36;
int PeriodOfNote(int note);    // note 1..36 -> Amiga period
int NoteOfPeriod(int period);  // 0 when the period is not in the table
// "C-1" .. "B-3" -> 1..36, "---" -> 0; nullopt for anything else.
std::optional<int> ParseNote(const std::string& token);
std::string NoteName(int note);  // 0 -> "---"
// Playback rate in Hz of a sample played at the given note (PAL clock).
double PlaybackRate(int note);

struct Cell {
  uint8_t note = 0;    // 0 = none, else 1..36
  uint8_t sample = 0;  // 0 = none, else 1..31
  uint8_t effect = 0;  // 0..15
  uint8_t param = 0;
  bool operator==(const Cell&) const = default;
};

struct Pattern {
  int channels = 4;
  std::vector<Cell> cells;  // row after row, kRowsPerPattern x channels
  explicit Pattern(int channelCount = 4)
      : channels(channelCount), cells(static_cast<size_t>(kRowsPerPattern * channelCount)) {}
  Cell& At(int row, int channel) { return cells[static_cast<size_t>(row * channels + channel)]; }
  const Cell& At(int row, int channel) const {
    return cells[static_cast<size_t>(row * channels + channel)];
  }
};

struct SampleSlot {
  std::string name;  // at most 22 characters
  uint8_t finetune = 0;
  uint8_t volume = 0;        // 0..64
  uint32_t loopStart = 0;    // bytes, even
  uint32_t loopLength = 0;   // bytes, even; 0 or 2 = no loop
  std::vector<int8_t> data;  // even length
  bool Loops() const { return loopLength > 2; }
};

struct Module {
  std::string title;      // at most 20 characters
  std::string signature;  // "M.K.", "6CHN", ...
  int channels = 4;
  std::array<SampleSlot, kSampleSlots> samples{};
  std::vector<uint8_t> orders;  // 1..128 entries
  uint8_t restart = 127;
  std::vector<Pattern> patterns;
};

size_t EncodedSize(const Module& module);

std::vector<uint8_t> EncodeModule(const Module& module);
// Throws std::runtime_error naming the first fault of a malformed module.
Module DecodeModule(std::span<const uint8_t> bytes);

}  // namespace kalvero::music
