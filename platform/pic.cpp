#include "platform/pic.h"

namespace kalvero {

namespace {
constexpr uint16_t Bit(int line) { return static_cast<uint16_t>(1u << line); }
constexpr uint16_t kMasterLines = 0x00FF;
constexpr uint16_t kSlaveLines = 0xFF00;
constexpr int kCascadeLine = 2;

// Master-level priority: slave lines share the cascade line's place.
int Level(int line) { return line >= 8 ? kCascadeLine : line; }
}  // namespace

int Pic::Priority(int line) { return line >= 8 ? kCascadeLine * 16 + (line - 8) : line * 16; }

void Pic::Raise(int line) {
  if (line < 0 || line > 15 || line == kCascadeLine) return;
  irr_ |= Bit(line);
}

std::optional<int> Pic::Pending() const {
  uint16_t candidates = static_cast<uint16_t>(irr_ & ~imr_);
  if (imr_ & Bit(kCascadeLine)) candidates &= kMasterLines;
  if (!candidates) return std::nullopt;
  int best = -1;
  for (int line = 0; line < 16; ++line) {
    if (!(candidates & Bit(line))) continue;
    if (best < 0 || Priority(line) < Priority(best)) best = line;
  }
  // Fully nested: only a level above everything in service gets through.
  for (int s = 0; s < 8; ++s) {
    if ((isr_ & Bit(s)) && Level(best) >= s) return std::nullopt;
  }
  if (best >= 8) {
    for (int s = 8; s <= best; ++s) {
      if (isr_ & Bit(s)) return std::nullopt;
    }
  }
  return best;
}

uint8_t Pic::Acknowledge(int line) {
  irr_ &= static_cast<uint16_t>(~Bit(line));
  isr_ |= Bit(line);
  if (line >= 8) isr_ |= Bit(kCascadeLine);
  return VectorOf(line);
}

void Pic::EndOfInterrupt(bool slave) {
  if (slave) {
    for (int line = 8; line < 16; ++line) {
      if (isr_ & Bit(line)) {
        isr_ &= static_cast<uint16_t>(~Bit(line));
        return;
      }
    }
    return;
  }
  for (int line = 0; line < 8; ++line) {
    if (isr_ & Bit(line)) {
      isr_ &= static_cast<uint16_t>(~Bit(line));
      return;
    }
  }
}

void Pic::Out(uint16_t port, uint8_t value) {
  bool slave = port >= 0xA0;
  switch (port) {
    case 0x20:
    case 0xA0:
      if (value & 0x10) return;  // initialisation words: keep the BIOS set-up
      if ((value & 0x18) == 0x08) {
        if ((value & 0x03) == 0x02) readIsr_[slave] = false;
        if ((value & 0x03) == 0x03) readIsr_[slave] = true;
        return;
      }
      if ((value & 0xE0) == 0x20) {
        EndOfInterrupt(slave);
      } else if ((value & 0xE0) == 0x60) {
        int line = (value & 7) + (slave ? 8 : 0);
        isr_ &= static_cast<uint16_t>(~Bit(line));
      }
      return;
    case 0x21:
      imr_ = static_cast<uint16_t>((imr_ & kSlaveLines) | value);
      return;
    case 0xA1:
      imr_ = static_cast<uint16_t>((imr_ & kMasterLines) | (value << 8));
      return;
    default:
      return;
  }
}

uint8_t Pic::In(uint16_t port) const {
  bool slave = port >= 0xA0;
  int shift = slave ? 8 : 0;
  if (port == 0x21 || port == 0xA1) return static_cast<uint8_t>(imr_ >> shift);
  return static_cast<uint8_t>((readIsr_[slave] ? isr_ : irr_) >> shift);
}

}  // namespace kalvero
