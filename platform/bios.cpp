/*
 * Answers BIOS interrupts as callbacks in the machine's vector table, with most of their state in
 * the BIOS data area at segment 40h. Keys pass from Int09 through KeyWord and PushKey into a ring
 * buffer, and Int16 takes them out. Int10 keeps the video fields in step with the VGA registers.
 * Install has to run first: it empties the key buffer, sets the vectors and selects text mode 03h.
 */
#include "platform/bios.h"

#include <array>
#include <cstdio>

#include "platform/machine.h"
#include "platform/ports.h"

namespace kalvero {

namespace {

// US layout, scan code set 1: the character without and with shift.
struct KeyChars {
  char normal;
  char shifted;
};
// Indexed by scan code, 00h to 39h. Entries left at zero have no character, which KeyWord tests
// through normal.
constexpr std::array<KeyChars, 0x3A> kKeyChars = [] {
  std::array<KeyChars, 0x3A> t{};
  const char* row1 = "1234567890-=";
  const char* row1s = "!@#$%^&*()_+";
  for (int i = 0; i < 12; ++i) t[0x02 + i] = {row1[i], row1s[i]};
  const char* row2 = "qwertyuiop[]";
  const char* row2s = "QWERTYUIOP{}";
  for (int i = 0; i < 12; ++i) t[0x10 + i] = {row2[i], row2s[i]};
  const char* row3 = "asdfghjkl;'`";
  const char* row3s = "ASDFGHJKL:\"~";
  for (int i = 0; i < 12; ++i) t[0x1E + i] = {row3[i], row3s[i]};
  t[0x2B] = {'\\', '|'};
  const char* row4 = "zxcvbnm,./";
  const char* row4s = "ZXCVBNM<>?";
  for (int i = 0; i < 10; ++i) t[0x2C + i] = {row4[i], row4s[i]};
  t[0x01] = {27, 27};
  t[0x0E] = {8, 8};
  t[0x0F] = {9, 9};
  t[0x1C] = {13, 13};
  t[0x39] = {' ', ' '};
  t[0x37] = {'*', '*'};
  return t;
}();

constexpr uint8_t kLeftShift = 0x2A;
constexpr uint8_t kRightShift = 0x36;

}  // namespace

Bios::Bios(Machine& machine) : machine_(machine) {}

void Bios::Install() {
  Memory& m = machine_.memory();
  m.Write16(kKeyboardHead, kKeyboardBufferStart);
  m.Write16(kKeyboardTail, kKeyboardBufferStart);
  m.Write32(kTickCount, 0);
  // The registered callback captures this, so the Bios object must stay at its address while
  // interrupts can reach it.
  auto install = [this](uint8_t n, const char* name, void (Bios::*fn)(Registers&)) {
    machine_.SetVector(
        n, machine_.RegisterCallback(
               name, [this, fn](Registers& r, std::span<const uint16_t>) { (this->*fn)(r); }));
  };
  install(0x08, "BIOS INT 08h", &Bios::Int08);
  install(0x09, "BIOS INT 09h", &Bios::Int09);
  install(0x10, "BIOS INT 10h", &Bios::Int10);
  install(0x16, "BIOS INT 16h", &Bios::Int16);
  Registers r;
  r.ax = 0x0003;
  Int10(r);
}

void Bios::Int08(Registers&) {
  Memory& m = machine_.memory();
  uint32_t ticks = m.Read32(kTickCount) + 1;
  // The tick that would make the count 1800B0h stores 0 instead and raises the midnight flag.
  if (ticks >= kTicksPerDay) {
    ticks = 0;
    m.Write8(kMidnight, 1);
  }
  m.Write32(kTickCount, ticks);
  uint8_t motor = m.Read8(kMotorCount);
  if (motor) m.Write8(kMotorCount, static_cast<uint8_t>(motor - 1));
  // The INT 1Ch hook runs before the end of interrupt, so the timer interrupt is still in service
  // meanwhile.
  machine_.Int(0x1C);
  machine_.Out(ports::kPicCommand, ports::kEndOfInterrupt);
}

// High byte scan code, low byte character: 1Eh gives 1E61h for a and 1E41h with shift. Extended
// codes other than Enter and slash fall through to the common rules, so the grey up arrow 48h
// yields 4800h.
uint16_t Bios::KeyWord(uint8_t scan, bool extended, bool shift) {
  if (extended) {
    switch (scan) {
      case 0x1C:  // grey Enter
        return 0x1C0D;
      case 0x35:  // grey slash
        return 0x352F;
      default:
        break;
    }
  }
  switch (scan) {
    case 0x1D:  // Ctrl
    case 0x2A:  // shifts
    case 0x36:
    case 0x38:  // Alt
    case 0x3A:  // Caps Lock
    case 0x45:  // Num Lock
    case 0x46:  // Scroll Lock
      return 0;
    default:
      break;
  }
  if (scan < kKeyChars.size() && kKeyChars[scan].normal) {
    char c = shift ? kKeyChars[scan].shifted : kKeyChars[scan].normal;
    return static_cast<uint16_t>((scan << 8) | static_cast<uint8_t>(c));
  }
  // Function keys, arrows and the editing block: scan code, no character.
  if ((scan >= 0x3B && scan <= 0x44) || (scan >= 0x47 && scan <= 0x53) || scan == 0x57 ||
      scan == 0x58) {
    return static_cast<uint16_t>(scan << 8);
  }
  return 0;
}

// Head equal to tail means empty, so one of the 16 slots stays free and 15 keys fit. After a tail
// of 3Ch the next is 1Eh.
bool Bios::PushKey(uint16_t word) {
  Memory& m = machine_.memory();
  uint16_t head = m.Read16(kKeyboardHead);
  uint16_t tail = m.Read16(kKeyboardTail);
  uint16_t next = static_cast<uint16_t>(tail + 2);
  if (next >= kKeyboardBufferEnd) next = kKeyboardBufferStart;
  if (next == head) return false;  // full: the key is lost, as on a PC
  m.Write16({0x0040, tail}, word);
  // The tail moves only after the word is stored, so a reader does not find a slot still to be
  // filled.
  m.Write16(kKeyboardTail, next);
  return true;
}

void Bios::Int09(Registers&) {
  uint8_t code = machine_.In(ports::kKeyboardData);
  uint8_t control = machine_.In(ports::kKeyboardControl);
  // Sets the acknowledge bit and then restores the old control value, the pulse that tells the
  // keyboard interface the code was taken.
  machine_.Out(ports::kKeyboardControl,
               static_cast<uint8_t>(control | ports::kKeyboardAcknowledge));
  machine_.Out(ports::kKeyboardControl, control);
  if (code == ports::kExtendedKeyPrefix) {
    extendedPrefix_ = true;
  } else {
    bool make = !(code & ports::kKeyReleased);
    uint8_t scan = code & static_cast<uint8_t>(~ports::kKeyReleased);
    // Prefixed shift codes accompany some grey keys and are no real shift presses, so they leave
    // shiftDown_ alone.
    if (!extendedPrefix_ && (scan == kLeftShift || scan == kRightShift)) {
      shiftDown_ = make;
    } else if (make) {
      uint16_t word = KeyWord(scan, extendedPrefix_, shiftDown_);
      if (word) PushKey(word);
    }
    extendedPrefix_ = false;
  }
  machine_.Out(ports::kPicCommand, ports::kEndOfInterrupt);
}

void Bios::Int10(Registers& r) {
  Memory& m = machine_.memory();
  switch (r.ah()) {
    case 0x00: {
      // Dropping bit 7 turns 93h into 13h and keeps the index into the 128 reportedModes_ bits in
      // range.
      const uint8_t asked = r.al() & 0x7F;
      Vga& vga = machine_.vga();
      vga.SetMode(asked);
      // What was set, so a later AH=0Fh tells the truth.
      const uint8_t mode = vga.mode();
      if (mode != asked && !reportedModes_[asked]) {
        reportedModes_[asked] = true;
        char text[80];
        std::snprintf(text, sizeof text,
                      "BIOS: video mode %02Xh is not modelled; mode %02Xh was set", asked, mode);
        machine_.Diagnostic(text);
      }
      m.Write8(kVideoMode, mode);
      m.Write16(kColumns, mode == 0x13 ? 40 : 80);
      m.Write16(kCursorShape, static_cast<uint16_t>(vga.crtc(ports::kCrtcCursorStart) << 8 |
                                                    vga.crtc(ports::kCrtcCursorEnd)));
      for (int page = 0; page < 8; ++page) m.Write16(kCursorPos + page * 2, 0);
      break;
    }
    case 0x01:
      // CH: first line (bit 5: no cursor), CL: last line.
      m.Write16(kCursorShape, r.cx);
      SetCrtc(ports::kCrtcCursorStart, r.ch());
      SetCrtc(ports::kCrtcCursorEnd, r.cl());
      break;
    case 0x02:
      // The eight position words end at offset 60h, where the cursor shape starts; page 8 would
      // overwrite it.
      if (r.bh() < 8) {
        m.Write8(kCursorPos + r.bh() * 2, r.dl());
        m.Write8(kCursorPos + (r.bh() * 2 + 1), r.dh());
        // Page 0 is the one shown: the hardware cursor follows it.
        if (r.bh() == 0) {
          // Row 2, column 5 on 80 columns is cell 165, so the registers get 00h and A5h.
          const auto at = static_cast<uint16_t>(r.dh() * m.Read16(kColumns) + r.dl());
          SetCrtc(ports::kCrtcCursorHigh, static_cast<uint8_t>(at >> 8));
          SetCrtc(ports::kCrtcCursorLow, static_cast<uint8_t>(at));
        }
      }
      break;
    case 0x03:
      r.cx = m.Read16(kCursorShape);
      if (r.bh() < 8) {
        r.set_dl(m.Read8(kCursorPos + r.bh() * 2));
        r.set_dh(m.Read8(kCursorPos + (r.bh() * 2 + 1)));
      }
      break;
    case 0x0F:
      r.ax = static_cast<uint16_t>((m.Read8(kColumns) << 8) | m.Read8(kVideoMode));
      r.set_bh(0);
      break;
    case 0x10:
      if (r.al() == 0x12) {
        // Through the DAC ports, as the BIOS does.
        FarPtr table{r.es, r.dx};
        uint8_t index = r.bl();
        // The 8-bit index wraps from 255 to 0 when BL + CX passes 256.
        for (uint16_t i = 0; i < r.cx; ++i, ++index) {
          machine_.Out(ports::kDacWriteIndex, index);
          for (int c = 0; c < 3; ++c) {
            machine_.Out(ports::kDacData, m.Read8(table + (i * 3 + c)));
          }
        }
      }
      break;
    default:
      break;  // every other video call does nothing here
  }
}

void Bios::Int16(Registers& r) {
  Memory& m = machine_.memory();
  switch (r.ah()) {
    case 0x00:
    case 0x10: {
      // With interrupts off INT 09h could not run, and the wait for a key would not end.
      machine_.Sti();
      while (m.Read16(kKeyboardHead) == m.Read16(kKeyboardTail)) machine_.Spin();
      uint16_t head = m.Read16(kKeyboardHead);
      r.ax = m.Read16({0x0040, head});
      uint16_t next = static_cast<uint16_t>(head + 2);
      if (next >= kKeyboardBufferEnd) next = kKeyboardBufferStart;
      m.Write16(kKeyboardHead, next);
      break;
    }
    case 0x01:
    case 0x11: {
      machine_.Sti();
      machine_.Spin();
      uint16_t head = m.Read16(kKeyboardHead);
      bool empty = head == m.Read16(kKeyboardTail);
      // The zero flag reports an empty buffer. A waiting key is copied to AX but stays in the
      // buffer, as head does not move.
      r.set_zero(empty);
      if (!empty) r.ax = m.Read16({0x0040, head});
      break;
    }
    default:
      break;
  }
}

// The BIOS's own register writes, as the mode set's, take no virtual time.
void Bios::SetCrtc(uint8_t index, uint8_t value) {
  Vga& vga = machine_.vga();
  vga.Out(ports::kCrtc, index, machine_.Now());
  vga.Out(ports::kCrtcData, value, machine_.Now());
}

// The position word holds the column in its low byte and the row in its high byte, hence the + 1.
uint8_t Bios::cursorRow() const {
  return machine_.memory().Read8(kCursorPos + 1);
}
uint8_t Bios::cursorColumn() const {
  return machine_.memory().Read8(kCursorPos);
}

}  // namespace kalvero
