#include "host/window/sound_drain.h"

#include <algorithm>

namespace kalvero::host {

int64_t SoundDrain::Left(int64_t queuedFrames, int64_t wallNow) {
  if (rate_ <= 0) return 0;
  if (!started_ || queuedFrames < lastQueued_) {
    started_ = true;
    lastProgress_ = wallNow;
  }
  lastQueued_ = queuedFrames;
  if (queuedFrames > 0) {
    if (wallNow - lastProgress_ > kStuckAfter) return 0;
    // At least as long as the queue takes to play; asked again then.
    return std::max<int64_t>(FramesTime(queuedFrames), 1);
  }
  if (!empty_) {
    empty_ = true;
    emptySince_ = wallNow;
  }
  return std::max<int64_t>(emptySince_ + FramesTime(holdFrames_) - wallNow, 0);
}

}  // namespace kalvero::host
