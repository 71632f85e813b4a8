#include "platform/pit.h"

#include "platform/ports.h"

namespace kalvero {

void Pit::Out(uint16_t port, uint8_t value, VirtualTime now) {
  if (port == ports::kPitControl) {
    if ((value >> 6) != 0) return;  // only channel 0 drives anything here
    uint8_t access = (value >> 4) & 3;
    if (access == 0) {  // counter latch command
      uint32_t elapsed = static_cast<uint32_t>(
          (static_cast<Int128>(now - loadedAt_) * kInputHz / kSecond) % count_);
      latch_ = static_cast<uint16_t>(count_ - elapsed);
      latched_ = true;
      latchHighNext_ = false;
      return;
    }
    accessMode_ = access;
    highNext_ = false;
    return;
  }
  if (port != ports::kPitChannel0) return;
  uint32_t newCount;
  switch (accessMode_) {
    case 1:
      newCount = value;
      break;
    case 2:
      newCount = uint32_t{value} << 8;
      break;
    default:
      if (!highNext_) {
        lowByte_ = value;
        highNext_ = true;
        return;
      }
      highNext_ = false;
      newCount = lowByte_ | (uint32_t{value} << 8);
      break;
  }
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
    value = static_cast<uint16_t>(count_ - elapsed);
  }
  if (!latchHighNext_) {
    latchHighNext_ = true;
    return static_cast<uint8_t>(value);
  }
  latchHighNext_ = false;
  latched_ = false;
  return static_cast<uint8_t>(value >> 8);
}

}  // namespace kalvero
