/*
 * Routes guest reads and writes either to a flat byte array or, for the window, to the VGA model.
 * The block writes first try the whole range as plain memory, then as a run inside the window, and
 * go byte by byte when it straddles an edge or wraps its segment. Writes that reach text memory
 * raise textWritten_, which TakeTextWritten hands out and clears. SegmentView bypasses this
 * routing with a host pointer where its segment is clear of video memory.
 */
#include "platform/memory.h"

#include <cstring>

#include "platform/vga.h"

namespace kalvero {

Memory::Memory() : bytes_(new uint8_t[kSize]()) {}

// With no VGA attached, window reads give FFh; window writes are then dropped.
uint8_t Memory::ReadVga(uint32_t a) const {
  return vga_ ? vga_->ReadWindow(static_cast<uint16_t>(a - kVgaWindowStart)) : 0xFF;
}

// Each byte is routed on its own: a word at 9FFF:000F takes its low byte from RAM at 9FFFFh and
// its high byte from the window at A0000h.
uint16_t Memory::Read16(FarPtr p) const {
  return static_cast<uint16_t>(Read8(p) | (Read8(p + 1) << 8));
}

uint32_t Memory::Read32(FarPtr p) const {
  return static_cast<uint32_t>(Read16(p)) | (static_cast<uint32_t>(Read16(p + 2)) << 16);
}

FarPtr Memory::ReadFarPtr(FarPtr p) const {
  return {Read16(p + 2), Read16(p)};
}

void Memory::Write16(FarPtr p, uint16_t v) {
  Write8(p, static_cast<uint8_t>(v));
  Write8(p + 1, static_cast<uint8_t>(v >> 8));
}

void Memory::Write32(FarPtr p, uint32_t v) {
  Write16(p, static_cast<uint16_t>(v));
  Write16(p + 2, static_cast<uint16_t>(v >> 16));
}

void Memory::WriteFarPtr(FarPtr p, FarPtr v) {
  Write16(p, v.off);
  Write16(p + 2, v.seg);
}

namespace {
// True when [seg:off, seg:off+count) neither wraps its segment nor touches the VGA window.
bool IsPlainRange(FarPtr p, uint32_t count) {
  if (uint32_t{p.off} + count > 0x10000) return false;
  uint32_t a = p.Linear();
  return a + count <= Memory::kVgaWindowStart || a >= Memory::kVgaWindowEnd;
}
}  // namespace

// Judged by linear address, so the segment need not be A000h: 9FFF:0010 is A0000h and gives 0.
int32_t Memory::WindowRange(FarPtr dst, uint32_t count) {
  if (uint32_t{dst.off} + count > 0x10000) return -1;
  const uint32_t a = dst.Linear();
  if (a < kVgaWindowStart || a + count > kVgaWindowEnd) return -1;
  return static_cast<int32_t>(a - kVgaWindowStart);
}

// Must accompany block writes that go straight to bytes_, because they skip the flag set in
// WriteLinear.
void Memory::NoteWrite(FarPtr dst, size_t count) {
  uint32_t a = dst.Linear();
  if (a < kVideoEnd && a + count > kVgaWindowEnd) textWritten_ = true;
}

void Memory::FillAnywhere(FarPtr dst, uint8_t v, uint32_t count) {
  if (IsPlainRange(dst, count)) {
    NoteWrite(dst, count);
    std::memset(bytes_.get() + dst.Linear(), v, count);
    return;
  }
  if (const int32_t window = WindowRange(dst, count); window >= 0) {
    if (vga_) vga_->FillWindow(static_cast<uint16_t>(window), v, count);
    return;
  }
  for (uint32_t i = 0; i < count; ++i) Write8(dst + static_cast<int>(i), v);
}

void Memory::Copy(FarPtr dst, FarPtr src, uint32_t count) {
  if (IsPlainRange(dst, count) && IsPlainRange(src, count)) {
    NoteWrite(dst, count);
    uint8_t* d = bytes_.get() + dst.Linear();
    const uint8_t* s = bytes_.get() + src.Linear();
    // REP MOVSB semantics for overlapping forward copies.
    if (d <= s || d >= s + count) {
      std::memmove(d, s, count);
    } else {
      // A destination just above its source must reread bytes already written: with 1,2,3,4 and d
      // = s + 1, three steps leave 1,1,1,1, where memmove would leave 1,1,2,3.
      for (uint32_t i = 0; i < count; ++i) d[i] = s[i];
    }
    return;
  }
  // Into the window from plain memory: one block write (the source cannot overlap).
  if (const int32_t window = WindowRange(dst, count); window >= 0 && IsPlainRange(src, count)) {
    if (vga_)
      vga_->WriteWindowBlock(static_cast<uint16_t>(window), bytes_.get() + src.Linear(), count);
    return;
  }
  for (uint32_t i = 0; i < count; ++i) {
    Write8(dst + static_cast<int>(i), Read8(src + static_cast<int>(i)));
  }
}

void Memory::ReadBlock(FarPtr src, void* out, size_t count) const {
  // An empty block may come with a null pointer, which memcpy does not accept even for zero bytes.
  if (count == 0) return;
  auto* o = static_cast<uint8_t*>(out);
  if (IsPlainRange(src, static_cast<uint32_t>(count))) {
    std::memcpy(o, bytes_.get() + src.Linear(), count);
    return;
  }
  for (size_t i = 0; i < count; ++i) o[i] = Read8(src + static_cast<int>(i));
}

void Memory::WriteBlock(FarPtr dst, const void* data, size_t count) {
  if (count == 0) return;
  const auto* d = static_cast<const uint8_t*>(data);
  if (IsPlainRange(dst, static_cast<uint32_t>(count))) {
    NoteWrite(dst, count);
    std::memcpy(bytes_.get() + dst.Linear(), d, count);
    return;
  }
  if (const int32_t window = WindowRange(dst, static_cast<uint32_t>(count)); window >= 0) {
    if (vga_)
      vga_->WriteWindowBlock(static_cast<uint16_t>(window), d, static_cast<uint32_t>(count));
    return;
  }
  for (size_t i = 0; i < count; ++i) Write8(dst + static_cast<int>(i), d[i]);
}

SegmentView::SegmentView(Memory& memory, uint16_t seg)
    : memory_(&memory), seg_(seg), direct_(nullptr) {
  // Segment 9000h ends at A0000h and gets a direct pointer; 9001h reaches 16 bytes into the window
  // and does not.
  uint32_t start = uint32_t{seg} * 16u;
  uint32_t end = start + 0x10000;
  // Text memory needs its writes noted for the screen, so it goes through Memory too.
  if (end <= Memory::kVgaWindowStart || start >= Memory::kVideoEnd) {
    direct_ = memory.Raw(start);
  }
}

void SegmentView::WriteBlock(uint16_t off, const uint8_t* data, uint32_t count) {
  if (!direct_) {
    memory_->WriteBlock({seg_, off}, data, count);
  } else if (uint32_t{off} + count <= 0x10000) {
    std::memcpy(direct_ + off, data, count);
  } else {
    // Four bytes at FFFEh land at FFFEh, FFFFh, 0 and 1.
    for (uint32_t i = 0; i < count; ++i) direct_[static_cast<uint16_t>(off + i)] = data[i];
  }
}

}  // namespace kalvero
