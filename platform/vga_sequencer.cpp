// Sequencer: which planes a CPU write reaches (map mask) and how the window's
// addresses map to them (chain-4 or unchained).  What each plane gets is the
// graphics controller's (vga_graphics.cpp).
#include <array>
#include <bit>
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

namespace {
// Offsets offset .. offset + count - 1 of the unchained window lie in four
// banks by their low two bits, each bank's words one run of video memory:
// calls run(first offset, words) for every bank that has some.
template <typename Run>
void ForEachBank(uint16_t offset, uint32_t count, Run run) {
  const uint32_t last = uint32_t{offset} + count - 1;
  for (uint32_t bank = 0; bank < 4; ++bank) {
    const uint32_t first = offset + ((bank - offset) & 3);
    if (first <= last) run(static_cast<uint16_t>(first), (last - first) / 4 + 1);
  }
}

// Calls put(vram index, i) for offsets offset + i, i < count, of the unchained
// window: the offsets up to a multiple of four one by one, then four at a
// time (one in each bank, at the same place), then the rest.
template <typename Put>
void ForEachOffset(uint16_t offset, uint32_t count, Put put) {
  constexpr uint32_t kBank = 0x10000;
  const uint32_t end = uint32_t{offset} + count;
  uint32_t o = offset;
  for (; (o & 3) != 0 && o < end; ++o) put(((o & 3) << 16) | (o & 0xFFFCu), o - offset);
  for (; o + 4 <= end; o += 4) {
    put(o, o - offset);
    put(kBank + o, o + 1 - offset);
    put(2 * kBank + o, o + 2 - offset);
    put(3 * kBank + o, o + 3 - offset);
  }
  for (; o < end; ++o) put(((o & 3) << 16) | (o & 0xFFFCu), o - offset);
}
}  // namespace

void Vga::NoteWrittenOffsets(uint16_t offset, uint32_t count) {
  if (changed_) return;
  ForEachBank(offset, count, [this](uint16_t first, uint32_t words) {
    const uint32_t at = VramIndex(0, first);
    NoteWritten(at, at + 4 * words - 1);
  });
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
    if (mapMask == 0) return;
    uint8_t* vram = vram_.data();
    if ((mapMask & (mapMask - 1)) == 0) {
      // One plane, as a plane-by-plane copy has it: a byte of each word.
      const uint32_t plane = static_cast<uint32_t>(std::countr_zero(mapMask));
      ForEachOffset(offset, count, [&](uint32_t at, uint32_t i) { vram[at + plane] = data[i]; });
    } else {
      const uint32_t planes = mapMaskBytes_;
      ForEachOffset(offset, count, [&](uint32_t at, uint32_t i) {
        uint32_t word;
        std::memcpy(&word, vram + at, 4);
        word = (word & ~planes) | (data[i] * 0x01010101u & planes);
        std::memcpy(vram + at, &word, 4);
      });
    }
    NoteWrittenOffsets(offset, count);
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
  if (windowPath_ == WindowPath::kUnchained) {
    if (mapMask == 0) return;
    uint8_t* vram = vram_.data();
    const uint32_t planes = mapMaskBytes_, bytes = value * 0x01010101u & planes;
    if (mapMask == 0x0F && count >= 32) {
      // Every plane: each bank's words are one run of bytes.
      ForEachBank(offset, count, [&](uint16_t first, uint32_t words) {
        std::memset(vram + VramIndex(0, first), value, 4 * words);
      });
    } else if (mapMask == 0x0F) {
      // A mode X span's middle, a few words: one loop, whose end is the only
      // branch the host cannot foresee.
      for (uint32_t o = offset; o < uint32_t{offset} + count; ++o) {
        std::memcpy(vram + (((o & 3) << 16) | (o & 0xFFFCu)), &bytes, 4);
      }
    } else {
      ForEachOffset(offset, count, [&](uint32_t at, uint32_t) {
        uint32_t word;
        std::memcpy(&word, vram + at, 4);
        word = (word & ~planes) | bytes;
        std::memcpy(vram + at, &word, 4);
      });
    }
    NoteWrittenOffsets(offset, count);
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
