#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/farptr.h"
#include "platform/ports.h"
#include "platform/vga.h"

namespace kalvero {

// Real-mode address space: 1 MiB plus the 64 KiB above it that FFFF:FFFF reaches,
// so any segment:offset stays inside the array.  A000:0000-AFFF:FFFF is the VGA
// window and goes to the VGA model.
class Memory {
 public:
  static constexpr uint32_t kSize = 0x110000;
  static constexpr uint32_t kVgaWindowStart = uint32_t{ports::kVgaSegment} * 16;
  static constexpr uint32_t kVgaWindowEnd = kVgaWindowStart + 0x10000;  // exclusive
  static constexpr uint32_t kVideoEnd = kVgaWindowEnd + 0x10000;  // end of text memory, exclusive
  static constexpr uint16_t kBiosDataSegment = ports::kBiosDataSegment;
  static constexpr uint16_t kTextSegment = ports::kTextSegment;

  Memory();
  void AttachVga(Vga* vga) { vga_ = vga; }

  uint8_t Read8(FarPtr p) const { return ReadLinear(p.Linear()); }
  uint16_t Read16(FarPtr p) const;
  uint32_t Read32(FarPtr p) const;
  FarPtr ReadFarPtr(FarPtr p) const;  // offset word, then segment word
  void Write8(FarPtr p, uint8_t v) { WriteLinear(p.Linear(), v); }
  void Write16(FarPtr p, uint16_t v);
  void Write32(FarPtr p, uint32_t v);
  void WriteFarPtr(FarPtr p, FarPtr v);

  // Bulk operations; offsets wrap inside the segment of each pointer.
  void Fill(FarPtr dst, uint8_t v, uint32_t count) {
    // A fill of the window that stays in segment A000h, as drawing code makes
    // them, goes straight to the VGA.
    if (dst.seg == ports::kVgaSegment && uint32_t{dst.off} + count <= 0x10000) {
      if (vga_) vga_->FillWindow(dst.off, v, count);
      return;
    }
    FillAnywhere(dst, v, count);
  }
  void Copy(FarPtr dst, FarPtr src, uint32_t count);  // forward byte copy (like REP MOVSB)
  void ReadBlock(FarPtr src, void* out, size_t count) const;
  void WriteBlock(FarPtr dst, const void* data, size_t count);

  uint8_t ReadLinear(uint32_t a) const {
    if (a >= kVgaWindowStart && a < kVgaWindowEnd) return ReadVga(a);
    return bytes_[a];
  }
  void WriteLinear(uint32_t a, uint8_t v) {
    if (a - kVgaWindowStart < kVideoEnd - kVgaWindowStart) {
      if (a < kVgaWindowEnd) {
        if (vga_) vga_->WriteWindow(static_cast<uint16_t>(a - kVgaWindowStart), v);
        return;
      }
      textWritten_ = true;
    }
    bytes_[a] = v;
  }

  // Whether text memory (B800:0000-7FFF) was written since the last call.
  bool TakeTextWritten() {
    bool written = textWritten_;
    textWritten_ = false;
    return written;
  }

  // Direct access for the platform's own devices (never the VGA window).
  uint8_t* Raw(uint32_t linear) { return bytes_.get() + linear; }
  const uint8_t* Raw(uint32_t linear) const { return bytes_.get() + linear; }

 private:
  uint8_t ReadVga(uint32_t a) const;
  void FillAnywhere(FarPtr dst, uint8_t v, uint32_t count);
  // The window offset of [dst, dst + count) when it lies inside the VGA
  // window without wrapping its segment; -1 otherwise.
  static int32_t WindowRange(FarPtr dst, uint32_t count);
  void NoteWrite(FarPtr dst, size_t count);

  std::unique_ptr<uint8_t[]> bytes_;
  Vga* vga_ = nullptr;
  bool textWritten_ = true;
};

// A whole 64 KiB segment indexed by 16-bit offsets, for inner loops: the offset
// wraps by its type.  Segments that overlap video memory go through Memory.
class SegmentView {
 public:
  SegmentView(Memory& memory, uint16_t seg);

  uint16_t segment() const { return seg_; }
  uint8_t Get(uint16_t off) const { return direct_ ? direct_[off] : memory_->Read8({seg_, off}); }
  void Set(uint16_t off, uint8_t v) {
    if (direct_) {
      direct_[off] = v;
    } else {
      memory_->Write8({seg_, off}, v);
    }
  }
  // Word access, little-endian; the high byte of offset FFFFh is at offset 0.
  uint16_t Get16(uint16_t off) const {
    return static_cast<uint16_t>(Get(off) | (Get(static_cast<uint16_t>(off + 1)) << 8));
  }
  void Set16(uint16_t off, uint16_t v) {
    Set(off, static_cast<uint8_t>(v));
    Set(static_cast<uint16_t>(off + 1), static_cast<uint8_t>(v >> 8));
  }
  // `count` bytes from `data` from offset `off` on, as that many Set calls
  // would write them (the offset wrapping).
  void WriteBlock(uint16_t off, const uint8_t* data, uint32_t count);
  // Host pointer to the segment, or null when it overlaps video memory.
  uint8_t* direct() const { return direct_; }

 private:
  Memory* memory_;
  uint16_t seg_;
  uint8_t* direct_;
};

}  // namespace kalvero
