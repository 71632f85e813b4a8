#pragma once
#include <cstdint>

#include "platform/farptr.h"
#include "platform/ports.h"

namespace kalvero {
class Machine;
}

namespace kalvero::runtime {

// Paces a part's drawing loop: reprograms PIT channel 0 to TimerFrequency (or
// leaves the BIOS rate), replaces INT 08h with a handler that counts ticks and
// calls INT 1Ch, and waits for the next tick (and, in WaitFrame, the next
// vertical retrace).  Surplus ticks are dropped, never caught up.
//
// The destructor removes the timer, so a FrameTimer local to Main puts INT 08h
// and the BIOS rate back on every way out, a run-time error included.  A timer
// kept as a member of the program object outlives the exec's vector check: put
// a TimerGuard in Main for it.
class FrameTimer {
 public:
  static constexpr uint32_t kInputClockHz = 1193180;
  static constexpr uint8_t kControlWord = ports::kPitChannel0SquareWave;

  explicit FrameTimer(Machine& pc);
  ~FrameTimer();
  FrameTimer(const FrameTimer&) = delete;
  FrameTimer& operator=(const FrameTimer&) = delete;

  void TimerInstall(bool useBiosRate);
  void TimerRemove();
  // Programs 1193180 div TimerFrequency and keeps the rate actually obtained.
  void TimerSetRate();
  void TimerResetRate();
  void WaitTick();
  void WaitFrame();
  void WaitTicks(uint16_t n);

  // Requested rate in Hz (19..65535); after TimerSetRate the rate programmed.
  uint16_t TimerFrequency = 20;

  uint16_t FrameTicks() const { return frameTicks_; }
  bool TimerInstalled() const { return timerInstalled_; }
  FarPtr TimerHandlerAddress() const { return handler_; }

 private:
  void TimerHandler();
  void WaitForTick(uint16_t n);

  Machine& pc_;
  uint16_t frameTicks_ = 0;
  bool timerInstalled_ = false;
  FarPtr savedVector_{};
  FarPtr handler_{};
};

// Removes the timer when Main is left, however it is left.
class TimerGuard {
 public:
  explicit TimerGuard(FrameTimer& timer) : timer_(timer) {}
  ~TimerGuard() { timer_.TimerRemove(); }
  TimerGuard(const TimerGuard&) = delete;
  TimerGuard& operator=(const TimerGuard&) = delete;

 private:
  FrameTimer& timer_;
};

}  // namespace kalvero::runtime
