#pragma once
#include <chrono>
#include <optional>

#include "platform/clock.h"

namespace kalvero {
class Machine;
}

namespace kalvero::host {

class RunTerminal;

// The progress line of a headless run on a terminal: virtual time, the
// run's length and how many times faster than real time it goes, a few
// times a second of wall time.
class Progress {
 public:
  Progress(Machine& pc, RunTerminal& terminal, std::optional<VirtualTime> length);
  void Update();

 private:
  using Clock = std::chrono::steady_clock;
  static constexpr auto kEvery = std::chrono::milliseconds(250);

  Machine& pc_;
  RunTerminal& terminal_;
  std::optional<VirtualTime> length_;
  Clock::time_point wallStart_;
  Clock::time_point next_ = wallStart_ + kEvery;
};

}  // namespace kalvero::host
