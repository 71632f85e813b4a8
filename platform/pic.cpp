/*
 * Models two chained interrupt controllers with three 16-bit masks, for requested, in-service and
 * masked lines; the low byte is the master, the high byte the slave. Raise latches a request,
 * Pending chooses a line, and Acknowledge moves it from requested to in service. It then holds
 * back its own and lower levels until the program writes an end of interrupt through Out.
 */
#include "platform/pic.h"

#include "platform/ports.h"

namespace kalvero {

namespace {
constexpr uint16_t Bit(int line) {
  return static_cast<uint16_t>(1u << line);
}
constexpr uint16_t kMasterLines = 0x00FF;
constexpr uint16_t kSlaveLines = 0xFF00;
constexpr int kCascadeLine = 2;

// Master-level priority: slave lines share the cascade line's place.
int Level(int line) {
  return line >= 8 ? kCascadeLine : line;
}
}  // namespace

int Pic::Priority(int line) {
  return line >= 8 ? kCascadeLine * 16 + (line - 8) : line * 16;
}

void Pic::Raise(int line) {
  if (line < 0 || line > 15 || line == kCascadeLine) return;
  irr_ |= Bit(line);
}

std::optional<int> Pic::Pending() const {
  uint16_t candidates = static_cast<uint16_t>(irr_ & ~imr_);
  // Masking the cascade line cuts off the whole slave, whatever its own mask says.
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
  // A slave interrupt occupies both chips, so its handler owes an EOI to each.
  if (line >= 8) isr_ |= Bit(kCascadeLine);
  return VectorOf(line);
}

// Clears the lowest-numbered line in service on that chip, which under nesting is the innermost
// handler's. With none in service it does nothing.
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
  bool slave = port >= ports::kSlavePicCommand;
  switch (port) {
    case ports::kPicCommand:
    case ports::kSlavePicCommand:
      if (value & ports::kIcw1) return;  // initialisation words: keep the BIOS set-up
      if ((value & ports::kOcw3SelectMask) == ports::kOcw3) {
        if ((value & ports::kOcw3ReadMask) == ports::kOcw3ReadIrr) readIsr_[slave] = false;
        if ((value & ports::kOcw3ReadMask) == ports::kOcw3ReadIsr) readIsr_[slave] = true;
        return;
      }
      if ((value & ports::kOcw2CommandMask) == ports::kEndOfInterrupt) {
        EndOfInterrupt(slave);
      } else if ((value & ports::kOcw2CommandMask) == ports::kSpecificEoi) {
        int line = (value & ports::kOcwLevelMask) + (slave ? 8 : 0);
        isr_ &= static_cast<uint16_t>(~Bit(line));
      }
      return;
    case ports::kPicMask:
      imr_ = static_cast<uint16_t>((imr_ & kSlaveLines) | value);
      return;
    case ports::kSlavePicMask:
      imr_ = static_cast<uint16_t>((imr_ & kMasterLines) | (value << 8));
      return;
    default:
      return;
  }
}

uint8_t Pic::In(uint16_t port) const {
  bool slave = port >= ports::kSlavePicCommand;
  int shift = slave ? 8 : 0;
  if (port == ports::kPicMask || port == ports::kSlavePicMask)
    return static_cast<uint8_t>(imr_ >> shift);
  return static_cast<uint8_t>((readIsr_[slave] ? isr_ : irr_) >> shift);
}

}  // namespace kalvero
