#pragma once
#include <cstdint>

#include "platform/clock.h"

namespace kalvero::host {

// How long the end of a run waits for its last sound: until the device has
// taken all that is queued, and then until what it took has been played from
// its own buffer and the sound server's (`holdFrames`, at `rate`).  A queue
// that is not shrinking is not waited for past `kStuckAfter`.  Wall times in
// nanoseconds.
class SoundDrain {
 public:
  static constexpr int64_t kStuckAfter = 2 * kSecond;

  SoundDrain(int rate, int64_t holdFrames) : rate_(rate), holdFrames_(holdFrames) {}

  // The wall time left to wait with `queuedFrames` still to take; 0: all heard.
  int64_t Left(int64_t queuedFrames, int64_t wallNow);

 private:
  int64_t FramesTime(int64_t frames) const { return frames * kSecond / rate_; }

  int rate_;
  int64_t holdFrames_;
  bool started_ = false;
  int64_t lastQueued_ = 0;
  int64_t lastProgress_ = 0;  // the wall time the queue last shrank
  bool empty_ = false;
  int64_t emptySince_ = 0;
};

}  // namespace kalvero::host
