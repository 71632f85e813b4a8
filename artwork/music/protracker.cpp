/*
 * Converts a module between its parts in memory and its bytes, and notes between their number,
 * name and period. EncodeModule and DecodeModule walk one layout in the same order: title, sample
 * headers, order list, signature, pattern cells, then sample data. A change to either must be
 * mirrored in the other. Both note directions share one period table, with note numbers counting
 * from 1 and 0 meaning no note. Faults end in a std::runtime_error thrown by Fail.
 */
#include "artwork/music/protracker.h"

#include <algorithm>
#include <stdexcept>

namespace kalvero::music {

using namespace player::module_layout;

namespace {

// clang-format off
constexpr std::array<int, kNoteCount> kPeriods = {
    856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,   // C-1 .. B-1
    428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,   // C-2 .. B-2
    214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};  // C-3 .. B-3
// clang-format on

constexpr double kPalClock = 7093789.2;

// High byte first: 856 is 0x358 and goes out as 03 58. Bits above the sixteenth are dropped, so
// the value must already fit.
void PutWord(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value & 0xFF));
}

// Writes exactly `width` bytes, zero-padded or cut, so the fields behind it keep their offsets.
// Text that fills the field gets no terminating zero.
void PutText(std::vector<uint8_t>& out, const std::string& text, size_t width) {
  for (size_t i = 0; i < width; ++i) {
    out.push_back(i < text.size() ? static_cast<uint8_t>(text[i]) : uint8_t{0});
  }
}

uint32_t Word(std::span<const uint8_t> bytes, size_t at) {
  return static_cast<uint32_t>(bytes[at] << 8 | bytes[at + 1]);
}

// Stops at the first zero or at the full width, since a field filled to the end has no terminator.
std::string Text(std::span<const uint8_t> bytes, size_t at, size_t width) {
  std::string text;
  for (size_t i = 0; i < width && bytes[at + i] != 0; ++i) {
    text.push_back(static_cast<char>(bytes[at + i]));
  }
  return text;
}

[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error(what);
}

}  // namespace

int PeriodOfNote(int note) {
  if (note < 1 || note > kNoteCount) return 0;
  return kPeriods[static_cast<size_t>(note - 1)];
}

// Matches exactly, without rounding to the nearest note: 428 is entry 12, hence note 13, while 427
// gives 0.
int NoteOfPeriod(int period) {
  const auto* it = std::find(kPeriods.begin(), kPeriods.end(), period);
  return it == kPeriods.end() ? 0 : static_cast<int>(it - kPeriods.begin()) + 1;
}

std::optional<int> ParseNote(const std::string& token) {
  if (token == "---") return 0;
  if (token.size() != 3) return std::nullopt;
  static const std::string kLetters = "C-C#D-D#E-F-F#G-G#A-A#B-";
  const std::string name = token.substr(0, 2);
  size_t index = kLetters.find(name);
  // Names start at even offsets; an odd hit such as "-C" straddles two of them. For "D#2" the
  // offset is 6, so the result is 12 + 3 + 1 = 16.
  if (index == std::string::npos || index % 2 != 0) return std::nullopt;
  if (token[2] < '1' || token[2] > '3') return std::nullopt;
  return (token[2] - '1') * 12 + static_cast<int>(index / 2) + 1;
}

std::string NoteName(int note) {
  static const char* kNames[] = {"C-", "C#", "D-", "D#", "E-", "F-",
                                 "F#", "G-", "G#", "A-", "A#", "B-"};
  if (note < 1 || note > kNoteCount) return "---";
  return std::string(kNames[(note - 1) % 12]) + static_cast<char>('1' + (note - 1) / 12);
}

// The note must be 1..36, because the period 0 given for others would become the divisor. C-2 has
// period 428, so the rate is 7093789.2 / 856, about 8287 Hz.
double PlaybackRate(int note) {
  return kPalClock / (2.0 * PeriodOfNote(note));
}

size_t EncodedSize(const Module& module) {
  size_t size = kHeaderBytes + module.patterns.size() * PatternBytes(module.channels);
  for (const SampleSlot& slot : module.samples) size += slot.data.size();
  return size;
}

std::vector<uint8_t> EncodeModule(const Module& module) {
  if (module.orders.empty() || module.orders.size() > kOrderSlots) Fail("order list length");
  if (ChannelsOfSignature(module.signature) != module.channels) Fail("signature and channels");
  std::vector<uint8_t> out;
  out.reserve(EncodedSize(module));
  PutText(out, module.title, kTitleBytes);
  for (const SampleSlot& slot : module.samples) {
    // The header holds the length as a 16-bit count of two-byte words, hence an even size of at
    // most 131070 bytes.
    if (slot.data.size() % 2 != 0 || slot.data.size() > 2 * 0xFFFF) Fail("sample length");
    PutText(out, slot.name, kSampleNameBytes);
    PutWord(out, static_cast<uint32_t>(slot.data.size() / 2));
    out.push_back(slot.finetune);
    out.push_back(slot.volume);
    PutWord(out, slot.loopStart / 2);
    // At least one word is written even without a loop. A length of 0 therefore decodes as 2,
    // which Loops() still takes as no loop.
    PutWord(out, std::max<uint32_t>(slot.loopLength, 2) / 2);
  }
  out.push_back(static_cast<uint8_t>(module.orders.size()));
  out.push_back(module.restart);
  for (size_t i = 0; i < kOrderSlots; ++i) {
    out.push_back(i < module.orders.size() ? module.orders[i] : uint8_t{0});
  }
  PutText(out, module.signature, kSignatureBytes);
  for (const Pattern& pattern : module.patterns) {
    if (pattern.channels != module.channels) Fail("pattern channel count");
    for (const Cell& cell : pattern.cells) {
      // PeriodOfNote gives 0 for a note above 36, which the next test tells apart from an empty
      // cell.
      const int period = cell.note == 0 ? 0 : PeriodOfNote(cell.note);
      if (cell.note != 0 && period == 0) Fail("note out of range");
      // The sample number is split over two bytes. Sample 18 (0x12), period 0x358, effect 0xC and
      // param 0x40 become 13 58 2C 40.
      out.push_back(static_cast<uint8_t>((cell.sample & 0xF0) | (period >> 8)));
      out.push_back(static_cast<uint8_t>(period & 0xFF));
      out.push_back(static_cast<uint8_t>((cell.sample & 0x0F) << 4 | (cell.effect & 0x0F)));
      out.push_back(cell.param);
    }
  }
  for (const SampleSlot& slot : module.samples) {
    for (int8_t value : slot.data) out.push_back(static_cast<uint8_t>(value));
  }
  return out;
}

Module DecodeModule(std::span<const uint8_t> bytes) {
  std::string error;
  const auto header = player::ReadModuleHeader(bytes, error);
  if (!header) Fail(error);
  // The size must match exactly, as the loops below step through cells and samples without bounds
  // tests of their own.
  if (bytes.size() < header->length) Fail("module truncated");
  if (bytes.size() > header->length) Fail("bytes after the module's last sample");
  Module module;
  module.title = Text(bytes, 0, kTitleBytes);
  module.signature =
      std::string(reinterpret_cast<const char*>(bytes.data() + kSignatureAt), kSignatureBytes);
  module.channels = header->channels;
  module.restart = bytes[kRestartAt];
  const auto orders = bytes.subspan(kOrdersAt, static_cast<size_t>(header->songLength));
  module.orders.assign(orders.begin(), orders.end());

  for (int s = 0; s < kSampleSlots; ++s) {
    const size_t at = SampleHeaderAt(s);
    SampleSlot& slot = module.samples[static_cast<size_t>(s)];
    slot.name = Text(bytes, at, kSampleNameBytes);
    const uint32_t length = Word(bytes, at + kSampleLengthAt) * 2;
    slot.finetune = bytes[at + kFinetuneAt];
    slot.volume = bytes[at + kVolumeAt];
    slot.loopStart = Word(bytes, at + kLoopStartAt) * 2;
    slot.loopLength = Word(bytes, at + kLoopLengthAt) * 2;
    if (slot.volume > 64) Fail("sample " + std::to_string(s + 1) + " volume above 64");
    if (slot.Loops() && slot.loopStart + slot.loopLength > length) {
      Fail("sample " + std::to_string(s + 1) + " loop outside its data");
    }
    // Only sized here: the data lies behind the patterns and is filled in by the last loop.
    slot.data.resize(length);
  }

  const int patternCount = header->patterns;
  // This offset runs on from the last cell straight into the first sample, so both loops must
  // consume exactly their share.
  size_t at = kHeaderBytes;
  for (int p = 0; p < patternCount; ++p) {
    Pattern pattern(module.channels);
    for (Cell& cell : pattern.cells) {
      const int period = (bytes[at] & 0x0F) << 8 | bytes[at + 1];
      cell.sample = static_cast<uint8_t>((bytes[at] & 0xF0) | bytes[at + 2] >> 4);
      cell.effect = static_cast<uint8_t>(bytes[at + 2] & 0x0F);
      cell.param = bytes[at + 3];
      // Period 0 leaves the note at none. Others must stand in the table, so a period between two
      // notes is refused.
      if (period != 0) {
        cell.note = static_cast<uint8_t>(NoteOfPeriod(period));
        if (cell.note == 0) Fail("period " + std::to_string(period) + " not a note");
      }
      if (cell.sample > kSampleSlots) Fail("sample number above 31");
      at += kCellBytes;
    }
    module.patterns.push_back(std::move(pattern));
  }
  for (SampleSlot& slot : module.samples) {
    for (int8_t& value : slot.data) value = static_cast<int8_t>(bytes[at++]);
  }
  return module;
}

}  // namespace kalvero::music
