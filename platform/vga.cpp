// The VGA's ports, its BIOS mode set and the report of what it leaves out.
// The register groups live in their own files: vga_sequencer.cpp (map mask
// and chain-4 addressing of writes), vga_graphics.cpp (the write modes, the
// latches and reads), vga_crtc.cpp, vga_attribute.cpp, vga_dac.cpp, and
// vga_scanout.cpp (input status timing and the picture the monitor shows).
#include "platform/vga.h"

#include <algorithm>
#include <cstdio>

#include "platform/memory.h"
#include "platform/vga_internal.h"

namespace kalvero {
using namespace vga_internal;

namespace {

// Standard register states of the two BIOS modes.
struct ModeRegisters {
  uint8_t misc;
  std::array<uint8_t, 5> seq;
  std::array<uint8_t, kGcRegisters> gc;
  std::array<uint8_t, kCrtcRegisters> crtc;
  std::array<uint8_t, kAttrRegisters> attr;
};

constexpr ModeRegisters kMode13 = {
    0x63,
    {0x03, 0x01, 0x0F, 0x00, 0x0E},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x05, 0x0F, 0xFF},
    {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00, 0x41, 0x00, 0x00, 0x00,
     0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x40, 0x96, 0xB9, 0xA3, 0xFF},
    {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A,
     0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x41, 0x00, 0x0F, 0x00, 0x00},
};

constexpr ModeRegisters kMode03 = {
    0x67,
    {0x03, 0x00, 0x03, 0x00, 0x02},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x0E, 0x00, 0xFF},
    {0x5F, 0x4F, 0x50, 0x82, 0x55, 0x81, 0xBF, 0x1F, 0x00, 0x4F, 0x0D, 0x0E, 0x00,
     0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x1F, 0x96, 0xB9, 0xA3, 0xFF},
    {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A,
     0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x0C, 0x00, 0x0F, 0x08, 0x00},
};

}  // namespace

Vga::Vga(Memory& memory) : memory_(memory) {
  SetMode(0x03);
}

uint8_t Vga::In(uint16_t port, VirtualTime now) {
  switch (port) {
    case kAttribute:
      return attrIndex_;
    case kAttributeRead:
      return ReadRegister(attr_, static_cast<uint8_t>(attrIndex_ & kAttrIndexMask));
    case kSequencer:
      return seqIndex_;
    case kSequencerData:
      return ReadRegister(seq_, seqIndex_);
    case kPelMask:
      return pelMask_;
    case kDacReadIndex:
      return dacLastWasRead_ ? kDacStateRead : kDacStateWrite;
    case kDacWriteIndex:
      return dacWriteIndex_;
    case kDacData:
      return ReadDacData();
    case kFeatureControl:
      return 0x00;
    case kMiscOutputRead:
      return misc_;
    case kGraphics:
      return gcIndex_;
    case kGraphicsData:
      return ReadRegister(gc_, gcIndex_);
    case kCrtc:
      return crtcIndex_;
    case kCrtcData:
      return ReadRegister(crtc_, crtcIndex_);
    case kInputStatus:
      attrFlipFlopData_ = false;
      return InputStatus(now);
    default:
      return 0xFF;
  }
}

// Only the ports the picture depends on mark it changed: the sequencer, the
// graphics controller and the DAC's indices shape what CPU writes do, never
// what the display shows.  The CRTC and the attribute controller also move
// what part of memory it shows.  Out() has taken the index ports and the map
// mask already; they are here too for a direct call.
void Vga::OutToRegisters(uint16_t port, uint8_t value, VirtualTime /*now*/) {
  switch (port) {
    case kAttribute:
      changed_ = shownStale_ = true;
      WriteAttribute(value);
      break;
    case kMiscOutput:
      changed_ = true;
      WriteMiscOutput(value);
      break;
    case kSequencer:
      seqIndex_ = value;
      break;
    case kSequencerData:
      WriteSequencerData(value);
      break;
    case kPelMask:
      changed_ = true;
      pelMask_ = value;
      break;
    case kDacReadIndex:
      SetDacReadIndex(value);
      break;
    case kDacWriteIndex:
      SetDacWriteIndex(value);
      break;
    case kDacData:
      changed_ = true;
      WriteDacData(value);
      break;
    case kGraphics:
      gcIndex_ = value;
      break;
    case kGraphicsData:
      WriteGraphicsData(value);
      break;
    case kCrtc:
      crtcIndex_ = value;
      break;
    case kCrtcData:
      changed_ = shownStale_ = true;
      WriteCrtcData(value);
      break;
    default:
      break;
  }
}

void Vga::Report(Unmodelled what, const char* where, int index, uint8_t value,
                 const char* meaning) {
  const uint32_t bit = uint32_t{1} << static_cast<int>(what);
  if (reported_ & bit) return;
  reported_ |= bit;
  if (!diagnostic_) return;
  char text[160];
  if (index < 0) {
    std::snprintf(text, sizeof text, "VGA: %s = %02Xh (%s) is not modelled", where, value, meaning);
  } else {
    std::snprintf(text, sizeof text, "VGA: %s %02Xh = %02Xh (%s) is not modelled", where, index,
                  value, meaning);
  }
  diagnostic_(text);
}

// The model has one timing: the 25 MHz clock, 400 lines, the CRTC at 3D4h.
void Vga::WriteMiscOutput(uint8_t value) {
  misc_ = value;
  if (!(value & kMiscColourPorts)) {
    Report(Unmodelled::kMiscOutput, "miscellaneous output", kNoIndex, value, "CRTC at 3B4h");
  } else if ((value & kMiscClockMask) > kMiscClock28 || (value & kMiscSyncMask) != kMiscSync400) {
    Report(Unmodelled::kTiming, "miscellaneous output", kNoIndex, value,
           "another dot clock or line count");
  }
}

void Vga::SetMode(uint8_t mode) {
  changed_ = true;
  // Bit 7 asks the BIOS to keep video memory; we clear it on every mode set.
  // Modes other than 13h are set up as 03h.
  mode_ = (mode & 0x7F) == 0x13 ? 0x13 : 0x03;
  const ModeRegisters& regs = mode_ == 0x13 ? kMode13 : kMode03;
  misc_ = regs.misc;
  seq_.fill(0);
  std::copy(regs.seq.begin(), regs.seq.end(), seq_.begin());
  gc_ = regs.gc;
  gcPassThrough_ = true;
  crtc_ = regs.crtc;
  attr_ = regs.attr;
  seqIndex_ = gcIndex_ = crtcIndex_ = 0;
  attrIndex_ = kPaletteAddressSource;
  attrFlipFlopData_ = false;
  vram_.fill(0);
  UpdateWindowPath();
  shownStale_ = true;
  pelMask_ = 0xFF;
  dacWriteIndex_ = dacReadIndex_ = dacStep_ = 0;
  dacLastWasRead_ = false;
  latchedStart_ = 0;
  if (mode_ == 0x13) {
    LoadDefaultPalette256();
  } else {
    LoadEgaPalette();
    uint8_t* text = memory_.Raw(kTextMemory);
    for (uint32_t i = 0; i < kTextMemoryWords; ++i) {
      text[2 * i] = static_cast<uint8_t>(kBlankCell & 0xFF);
      text[2 * i + 1] = static_cast<uint8_t>(kBlankCell >> 8);
    }
  }
  for (size_t c = 0; c < 3; ++c) dacReadHold_[c] = dac_[c];
}

bool Vga::TakePictureChanged() {
  bool changed = changed_;
  changed_ = false;
  // Text memory is plain RAM: the memory tells whether it was written.
  if (memory_.TakeTextWritten() && mode_ == 0x03) changed = true;
  return changed;
}

}  // namespace kalvero
