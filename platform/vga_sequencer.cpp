// Sequencer: which planes a CPU write reaches (map mask) and how the window's
// addresses map to them (chain-4 or unchained).  What each plane gets is the
// graphics controller's (vga_graphics.cpp).
#include <array>
#include <cstring>

#include "platform/vga.h"
#include "platform/vga_internal.h"

namespace kalvero {
using namespace vga_internal;

void Vga::UpdateWindowPath() {
  static_assert(PlaneBytes(0x0) == 0 && PlaneBytes(0x1) == 0x000000FF &&
                PlaneBytes(0x6) == 0x00FFFF00 && PlaneBytes(0x9) == 0xFF0000FF &&
                PlaneBytes(0xF) == 0xFFFFFFFF && PlaneBytes(0xF2) == 0x0000FF00);
  mapMaskBytes_ = PlaneBytes(seq_[kMapMaskIndex]);
  if (!gcPassThrough_) {
    windowPath_ = WindowPath::kGeneral;
  } else {
    windowPath_ = (seq_[kSeqMemoryMode] & kChain4) ? WindowPath::kChain4 : WindowPath::kUnchained;
  }
}

void Vga::NoteWrittenSlow(uint32_t index) {
  if (shownStale_) UpdateShown();
  if (shown_[index >> kShownBlockBits]) changed_ = true;
}

void Vga::NoteWritten(uint32_t first, uint32_t last) {
  if (changed_) return;
  if (shownStale_) UpdateShown();
  for (uint32_t block = first >> kShownBlockBits; block <= last >> kShownBlockBits; ++block) {
    if (shown_[block]) {
      changed_ = true;
      return;
    }
  }
}

// The same addressing with the graphics controller's write path in between.
void Vga::WriteWindowThroughLatches(uint16_t offset, uint8_t value) {
  const uint8_t mapMask = seq_[kMapMaskIndex];
  if (seq_[kSeqMemoryMode] & kChain4) {
    const int plane = offset & 3;
    if (mapMask & (1 << plane)) {
      vram_[VramIndex(plane, offset & 0xFFFC)] = WriteModeResult(plane, value);
      NoteWritten(offset);
    }
    return;
  }
  for (int plane = 0; plane < 4; ++plane) {
    if (mapMask & (1 << plane)) {
      vram_[VramIndex(plane, offset)] = WriteModeResult(plane, value);
      NoteWritten(VramIndex(plane, offset));
    }
  }
}

void Vga::WriteWindowBlock(uint16_t offset, const uint8_t* data, uint32_t count) {
  if (count == 0) return;
  const uint8_t mapMask = seq_[kMapMaskIndex] & 0x0F;
  if (windowPath_ == WindowPath::kChain4 && mapMask == 0x0F) {
    std::memcpy(&vram_[offset], data, count);
    NoteWritten(offset, offset + count - 1);
    return;
  }
  if (windowPath_ == WindowPath::kUnchained) {
    // Plane by plane: offset o's byte of plane p is at VramIndex(p, o).
    uint8_t* vram = vram_.data();
    for (int p = 0; p < 4; ++p) {
      if (!((mapMask >> p) & 1)) continue;
      for (uint32_t i = 0; i < count; ++i) {
        const uint32_t o = offset + i;
        vram[((o & 3u) << 16) | (o & 0xFFFCu) | static_cast<uint32_t>(p)] = data[i];
      }
    }
    if (mapMask == 0) return;
    // The offsets' words lie in four banks by their low two bits.
    const uint32_t first = offset & 0xFFFCu, last = ((offset + count - 1) & 0xFFFCu) + 3;
    for (uint32_t bank = 0; bank < 4; ++bank) NoteWritten(bank << 16 | first, bank << 16 | last);
    return;
  }
  for (uint32_t i = 0; i < count; ++i) WriteWindow(static_cast<uint16_t>(offset + i), data[i]);
}

void Vga::FillWindow(uint16_t offset, uint8_t value, uint32_t count) {
  if (count == 0) return;
  const uint8_t mapMask = seq_[kMapMaskIndex] & 0x0F;
  if (windowPath_ == WindowPath::kChain4 && mapMask == 0x0F) {
    std::memset(&vram_[offset], value, count);
    NoteWritten(offset, offset + count - 1);
    return;
  }
  if (windowPath_ == WindowPath::kUnchained && mapMask == 0x0F && count >= 32) {
    // Every plane: the offsets' words lie in four banks, each a run of bytes.
    const uint32_t last = offset + count - 1;
    for (uint32_t bank = 0; bank < 4; ++bank) {
      const uint32_t firstOffset = offset + ((bank - offset) & 3);
      if (firstOffset > last) continue;
      const uint32_t words = (last - firstOffset) / 4 + 1;
      const uint32_t at = VramIndex(0, static_cast<uint16_t>(firstOffset));
      std::memset(&vram_[at], value, 4 * words);
      NoteWritten(at, at + 4 * words - 1);
    }
    return;
  }
  for (uint32_t i = 0; i < count; ++i) WriteWindow(static_cast<uint16_t>(offset + i), value);
}

void Vga::WriteSequencerData(uint8_t value) {
  WriteRegister(seq_, seqIndex_, value);
  UpdateWindowPath();
  switch (seqIndex_) {
    case kSeqClockingMode:
      if (value & kSeqUnmodelledClocking) {
        Report(Unmodelled::kClocking, "sequencer", seqIndex_, value,
               "half dot clock, shift by four or screen off");
      }
      break;
    case kSeqCharacterMap:
      if (value != 0)
        Report(Unmodelled::kCharacterMaps, "sequencer", seqIndex_, value, "character maps");
      break;
    case kSeqMemoryMode:
      if (!(value & (kChain4 | kOddEvenOff)) && (attr_[kAttrModeControl] & kAttrGraphics)) {
        Report(Unmodelled::kOddEven, "sequencer", seqIndex_, value, "odd/even addressing");
      }
      break;
    default:
      break;
  }
}

}  // namespace kalvero
