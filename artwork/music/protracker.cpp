#include "artwork/music/protracker.h"

#include <algorithm>
#include <stdexcept>

namespace kalvero::music {
namespace {

// clang-format off
constexpr std::array<int, kNoteCount> kPeriods = {
    856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,   // C-1 .. B-1
    428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,   // C-2 .. B-2
    214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};  // C-3 .. B-3
// clang-format on

constexpr double kPalClock = 7093789.2;

void PutWord(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value & 0xFF));
}

void PutText(std::vector<uint8_t>& out, const std::string& text, size_t width) {
  for (size_t i = 0; i < width; ++i) {
    out.push_back(i < text.size() ? static_cast<uint8_t>(text[i]) : uint8_t{0});
  }
}

uint32_t Word(std::span<const uint8_t> bytes, size_t at) {
  return static_cast<uint32_t>(bytes[at] << 8 | bytes[at + 1]);
}

std::string Text(std::span<const uint8_t> bytes, size_t at, size_t width) {
  std::string text;
  for (size_t i = 0; i < width && bytes[at + i] != 0; ++i) {
    text.push_back(static_cast<char>(bytes[at + i]));
  }
  return text;
}

void Fail(const std::string& what) {
  throw std::runtime_error(what);
}

}  // namespace

int PeriodOfNote(int note) {
  if (note < 1 || note > kNoteCount) return 0;
  return kPeriods[static_cast<size_t>(note - 1)];
}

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

double PlaybackRate(int note) {
  return kPalClock / (2.0 * PeriodOfNote(note));
}

int ChannelsOfSignature(const std::string& signature) {
  if (signature == "M.K." || signature == "M!K!" || signature == "4CHN") return 4;
  if (signature == "6CHN") return 6;
  if (signature == "8CHN") return 8;
  return 0;
}

size_t PatternBytes(int channels) {
  return static_cast<size_t>(kRowsPerPattern) * static_cast<size_t>(channels) * 4;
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
  PutText(out, module.title, 20);
  for (const SampleSlot& slot : module.samples) {
    if (slot.data.size() % 2 != 0 || slot.data.size() > 2 * 0xFFFF) Fail("sample length");
    PutText(out, slot.name, 22);
    PutWord(out, static_cast<uint32_t>(slot.data.size() / 2));
    out.push_back(slot.finetune);
    out.push_back(slot.volume);
    PutWord(out, slot.loopStart / 2);
    PutWord(out, std::max<uint32_t>(slot.loopLength, 2) / 2);
  }
  out.push_back(static_cast<uint8_t>(module.orders.size()));
  out.push_back(module.restart);
  for (size_t i = 0; i < kOrderSlots; ++i) {
    out.push_back(i < module.orders.size() ? module.orders[i] : uint8_t{0});
  }
  PutText(out, module.signature, 4);
  for (const Pattern& pattern : module.patterns) {
    if (pattern.channels != module.channels) Fail("pattern channel count");
    for (const Cell& cell : pattern.cells) {
      const int period = cell.note == 0 ? 0 : PeriodOfNote(cell.note);
      if (cell.note != 0 && period == 0) Fail("note out of range");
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
  if (bytes.size() < kHeaderBytes) Fail("shorter than a module header");
  Module module;
  module.title = Text(bytes, 0, 20);
  module.signature = std::string(reinterpret_cast<const char*>(bytes.data() + 1080), 4);
  module.channels = ChannelsOfSignature(module.signature);
  if (module.channels == 0) Fail("unknown signature \"" + module.signature + "\"");
  const size_t songLength = bytes[950];
  if (songLength < 1 || songLength > kOrderSlots) Fail("song length out of range");
  module.restart = bytes[951];
  module.orders.assign(bytes.begin() + 952, bytes.begin() + 952 + static_cast<long>(songLength));
  int patternCount = 0;
  for (size_t i = 0; i < kOrderSlots; ++i)
    patternCount = std::max(patternCount, bytes[952 + i] + 1);

  size_t sampleBytes = 0;
  for (int s = 0; s < kSampleSlots; ++s) {
    const size_t at = 20 + static_cast<size_t>(s) * 30;
    SampleSlot& slot = module.samples[static_cast<size_t>(s)];
    slot.name = Text(bytes, at, 22);
    const uint32_t length = Word(bytes, at + 22) * 2;
    slot.finetune = bytes[at + 24];
    slot.volume = bytes[at + 25];
    slot.loopStart = Word(bytes, at + 26) * 2;
    slot.loopLength = Word(bytes, at + 28) * 2;
    if (slot.volume > 64) Fail("sample " + std::to_string(s + 1) + " volume above 64");
    if (slot.Loops() && slot.loopStart + slot.loopLength > length) {
      Fail("sample " + std::to_string(s + 1) + " loop outside its data");
    }
    slot.data.resize(length);
    sampleBytes += length;
  }

  const size_t patternBytes = PatternBytes(module.channels);
  const size_t expected =
      kHeaderBytes + static_cast<size_t>(patternCount) * patternBytes + sampleBytes;
  if (bytes.size() < expected) Fail("module truncated");
  if (bytes.size() > expected) Fail("bytes after the module's last sample");

  size_t at = kHeaderBytes;
  for (int p = 0; p < patternCount; ++p) {
    Pattern pattern(module.channels);
    for (Cell& cell : pattern.cells) {
      const int period = (bytes[at] & 0x0F) << 8 | bytes[at + 1];
      cell.sample = static_cast<uint8_t>((bytes[at] & 0xF0) | bytes[at + 2] >> 4);
      cell.effect = static_cast<uint8_t>(bytes[at + 2] & 0x0F);
      cell.param = bytes[at + 3];
      if (period != 0) {
        cell.note = static_cast<uint8_t>(NoteOfPeriod(period));
        if (cell.note == 0) Fail("period " + std::to_string(period) + " not a note");
      }
      if (cell.sample > kSampleSlots) Fail("sample number above 31");
      at += 4;
    }
    module.patterns.push_back(std::move(pattern));
  }
  for (SampleSlot& slot : module.samples) {
    for (int8_t& value : slot.data) value = static_cast<int8_t>(bytes[at++]);
  }
  return module;
}

}  // namespace kalvero::music
