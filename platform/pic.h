#pragma once
#include <cstdint>
#include <optional>

#include "platform/ports.h"

namespace kalvero {

// Two cascaded 8259s in their BIOS set-up: IRQ 0-7 to INT 08h-0Fh, IRQ 8-15 to
// INT 70h-77h, fully nested priority (0, 1, 8-15, 3-7), non-specific EOI on
// port 20h (master) and A0h (slave).  A line in service blocks itself and every
// lower-priority line until its EOI.
class Pic {
 public:
  void Raise(int line);  // edge: latched in the request register
  // Whether any unmasked line is requested (it may still wait for one in service).
  bool HasRequest() const { return (irr_ & ~imr_) != 0; }
  // Highest-priority pending line that may be delivered now, if any.
  std::optional<int> Pending() const {
    // Asked after every step of the clock: most of the time nothing is requested.
    if (!HasRequest()) return std::nullopt;
    return PendingRequest();
  }
  // Marks the line in service and clears its request; returns its vector.
  uint8_t Acknowledge(int line);
  void Out(uint16_t port, uint8_t value);  // 20h/21h, A0h/A1h
  uint8_t In(uint16_t port) const;
  static bool Handles(uint16_t port) {
    return port == 0x20 || port == 0x21 || port == 0xA0 || port == 0xA1;
  }
  uint16_t inService() const { return isr_; }
  uint16_t requested() const { return irr_; }
  uint16_t mask() const { return imr_; }
  static uint8_t VectorOf(int line) {
    return static_cast<uint8_t>(line < 8 ? 0x08 + line : 0x70 + (line - 8));
  }

 private:
  static int Priority(int line);  // 0 = highest
  std::optional<int> PendingRequest() const;
  void EndOfInterrupt(bool slave);

  uint16_t irr_ = 0;
  uint16_t isr_ = 0;
  uint16_t imr_ = 0;
  bool readIsr_[2] = {false, false};
};

}  // namespace kalvero
