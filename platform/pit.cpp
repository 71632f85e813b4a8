/*
 * Models channel 0 of the timer without ticking it: the current count is computed on demand from
 * the virtual time since the last load. Out sets the access mode, latches a count or loads a new
 * one, and In returns the count a byte at a time. Requests outside this model are passed once per
 * kind to the diagnostic sink.
 */
#include "platform/pit.h"

#include <cstdio>

#include "platform/ports.h"

namespace kalvero {

void Pit::Report(Unmodelled what, const char* text, uint16_t port, uint8_t value) {
  if (reported_ & what) return;
  // Marked before the sink is checked, so a kind first met without a sink stays silent later.
  reported_ |= what;
  if (!diagnostic_) return;
  char line[120];
  std::snprintf(line, sizeof line, "PIT: port %02Xh = %02Xh (%s) is not modelled", port, value,
                text);
  diagnostic_(line);
}

void Pit::Out(uint16_t port, uint8_t value, VirtualTime now) {
  if (port == ports::kPitControl) {
    const uint8_t channel = value & ports::kPitChannelMask;
    if (channel == ports::kPitChannelMask) {
      Report(kReadBack, "the read-back command", port, value);
      return;
    }
    if (channel != 0) {
      Report(kOtherChannels, "channels 1 and 2", port, value);
      return;
    }
    uint8_t access = (value >> 4) & 3;
    if (access == 0) {  // counter latch command
      // The wide type keeps the product from overflowing. With a count of 1000, 1250 elapsed ticks
      // leave 250, so the counter reads 750.
      uint32_t elapsed = static_cast<uint32_t>(
          (static_cast<Int128>(now - loadedAt_) * kInputHz / kSecond) % count_);
      latch_ = static_cast<uint16_t>(count_ - elapsed);
      latched_ = true;
      latchHighNext_ = false;
      return;
    }
    // Modes 2 and 3 (and their aliases 6 and 7) repeat; the others are one-shots.
    if (!(value & ports::kPitRateGenerator)) Report(kMode, "modes 0, 1, 4 and 5", port, value);
    if (value & ports::kPitBcd) Report(kBcd, "BCD counting", port, value);
    accessMode_ = access;
    // A new control word abandons a half-written count.
    highNext_ = false;
    return;
  }
  if (port != ports::kPitChannel0) {
    Report(kOtherChannels, "channels 1 and 2", port, value);
    return;
  }
  uint32_t newCount;
  switch (accessMode_) {
    case 1:
      newCount = value;
      break;
    case 2:
      newCount = uint32_t{value} << 8;
      break;
    default:
      // The old count runs on until the high byte arrives: A9h then 04h loads 04A9h, or 1193.
      if (!highNext_) {
        lowByte_ = value;
        highNext_ = true;
        return;
      }
      highNext_ = false;
      newCount = lowByte_ | (uint32_t{value} << 8);
      break;
  }
  // Zero stands for the full 65536, which also keeps the modulo above from dividing by zero.
  count_ = newCount == 0 ? 65536 : newCount;
  loadedAt_ = now;
  reloaded_ = true;
}

uint8_t Pit::In(uint16_t port, VirtualTime now) {
  if (port != ports::kPitChannel0) return 0xFF;
  uint16_t value;
  if (latched_) {
    value = latch_;
  } else {
    uint32_t elapsed =
        static_cast<uint32_t>((static_cast<Int128>(now - loadedAt_) * kInputHz / kSecond) % count_);
    // The result runs from count_ down to 1; a full 65536 wraps to 0 in 16 bits.
    value = static_cast<uint16_t>(count_ - elapsed);
  }
  if (!latchHighNext_) {
    latchHighNext_ = true;
    return static_cast<uint8_t>(value);
  }
  latchHighNext_ = false;
  // The latched value is held until its high byte is read, so both halves belong to one moment.
  latched_ = false;
  return static_cast<uint8_t>(value >> 8);
}

}  // namespace kalvero
