#pragma once
#include <cstdint>

#include "platform/clock.h"
#include "platform/vga.h"

namespace kalvero::host {

// Keeps virtual time in step with the wall clock, one frame start at a time:
// says how long to sleep when the machine is ahead, and forgets the debt when
// the host fell behind by more than a few frames (a stall), so the show does
// not rush to catch up.  The machine may also run up to `lead` ahead of the
// wall clock; once it is further ahead it waits until it is on time, so it
// wakes once every few frames rather than at every frame.  Times in
// nanoseconds.
class Pacer {
 public:
  explicit Pacer(int64_t maxLag = Vga::FrameStart(4), int64_t lead = 0)
      : maxLag_(maxLag), lead_(lead) {}

  // The wall time to sleep before going on from the frame of virtual time
  // `now`: none while it is at most `lead` ahead, else until it is due.
  int64_t SleepBefore(VirtualTime now, int64_t wallNow);
  // From here on virtual time `now` is due at wall time `wallNow`.
  void Restart(VirtualTime now, int64_t wallNow) {
    started_ = true;
    wallAtZero_ = wallNow - now;
  }
  // The virtual time due at `wallNow` (before the first frame: none, 0).
  VirtualTime DueAt(int64_t wallNow) const { return started_ ? wallNow - wallAtZero_ : 0; }
  int stalls() const { return stalls_; }

 private:
  int64_t maxLag_;
  int64_t lead_;
  bool started_ = false;
  int64_t wallAtZero_ = 0;  // the wall time that virtual time 0 corresponds to
  int stalls_ = 0;
};

}  // namespace kalvero::host
