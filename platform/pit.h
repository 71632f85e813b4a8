#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "platform/clock.h"
#include "platform/ports.h"

namespace kalvero {

// Channel 0 of the 8254 as the programs use it: control word to 43h, the count
// to 40h low byte then high byte; a count of 0 means 65536.  Output edges at
// exact multiples of count / 1193180 s from the moment the count was loaded,
// in modes 2 and 3 alike (the same rate of IRQ 0).
class Pit {
 public:
  static constexpr int64_t kInputHz = 1193180;

  // The period of IRQ0 for a count (0 = 65536), in exact ns as a rational,
  // returned as the due time of edge k after `start`.
  static VirtualTime EdgeTime(VirtualTime start, uint32_t count, int64_t k) {
    return start + static_cast<VirtualTime>((static_cast<Int128>(k) * count * kSecond) / kInputHz);
  }

  // Where the one line about a setting the model leaves out goes (channels 1
  // and 2, the read-back command, the one-shot modes, BCD), once each.
  void SetDiagnosticSink(std::function<void(const std::string&)> sink) {
    diagnostic_ = std::move(sink);
  }

  void Out(uint16_t port, uint8_t value, VirtualTime now);
  uint8_t In(uint16_t port, VirtualTime now);
  static bool Handles(uint16_t port) {
    return port >= ports::kPitChannel0 && port <= ports::kPitControl;
  }

  // Effective channel 0 count (65536 for 0) and when it was loaded.
  uint32_t count() const { return count_; }
  VirtualTime loadedAt() const { return loadedAt_; }
  // Set by Out whenever a new count takes effect; the machine reschedules IRQ0.
  bool TakeReloaded() {
    bool r = reloaded_;
    reloaded_ = false;
    return r;
  }

 private:
  uint32_t count_ = 65536;
  VirtualTime loadedAt_ = 0;
  uint8_t accessMode_ = 3;  // 1 low, 2 high, 3 low then high
  bool highNext_ = false;
  uint8_t lowByte_ = 0;
  bool reloaded_ = false;
  bool latched_ = false;
  uint16_t latch_ = 0;
  bool latchHighNext_ = false;
  enum Unmodelled : uint8_t { kOtherChannels = 1, kReadBack = 2, kMode = 4, kBcd = 8 };
  void Report(Unmodelled what, const char* text, uint16_t port, uint8_t value);
  uint8_t reported_ = 0;
  std::function<void(const std::string&)> diagnostic_;
};

}  // namespace kalvero
