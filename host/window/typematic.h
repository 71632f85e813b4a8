#pragma once
#include <optional>

#include "host/window/pc_keys.h"
#include "platform/clock.h"

namespace kalvero::host {

// The keyboard's own repeat: while a key is held, its make code again after
// the delay and then at the typematic rate.  As on a PC keyboard only the key
// pressed last repeats.  The PC's defaults: 500 ms, 10.9 characters a second.
class Typematic {
 public:
  static constexpr VirtualTime kDelay = 500 * kMillisecond;
  static constexpr VirtualTime kInterval = kSecond * 10 / 109;

  void Press(PcKey key, VirtualTime now);
  void Release(PcKey key);
  // The key to repeat now, if a repeat is due by `now` (at most one per call:
  // a host that stalled does not get a burst).
  std::optional<PcKey> Due(VirtualTime now);

 private:
  std::optional<PcKey> held_;
  VirtualTime next_ = 0;
};

}  // namespace kalvero::host
