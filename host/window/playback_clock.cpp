#include "host/window/playback_clock.h"

#include <algorithm>

namespace kalvero::host {

void PlaybackClock::OpenCard(int rate, int chunkFrames, int64_t holdFrames, VirtualTime now,
                             int64_t askFrames) {
  rate_ = rate;
  chunkFrames_ = chunkFrames;
  holdFrames_ = std::max<int64_t>(holdFrames, chunkFrames);
  // What the device holds comes on top: the sound it has taken is past the
  // reach of a stall of ours, the queue is not.  A sound server asks for
  // more than a take at once, and after a stall for the stall on top of
  // that: the queue keeps that much beyond the latency, or a stall shorter
  // than the latency empties it and the device pads its take with silence.
  serverAsk_ = std::max<int64_t>(askFrames - chunkFrames, 0);
  queueTarget_ = latency_ + FramesTime(serverAsk_);
  started_ = false;
  dry_ = false;
  written_ = 0;
  marks_.assign(1, Mark{0, now});
  lastTaken_ = 0;
}

void PlaybackClock::CloseCard(int64_t queuedFrames, int64_t wallNow) {
  if (!cardOpen()) return;
  pacer_.Restart(Heard(queuedFrames, wallNow), wallNow);
  rate_ = 0;
  started_ = false;
  marks_.clear();
}

void PlaybackClock::Queued(VirtualTime now, int64_t frames) {
  if (!cardOpen() || frames <= 0) return;
  if (marks_.back().frame == written_) {
    marks_.back().time = now;
  } else {
    marks_.push_back({written_, now});
  }
  written_ += frames;
}

VirtualTime PlaybackClock::StreamTime(int64_t frame) const {
  if (marks_.empty()) return 0;
  auto after = std::upper_bound(marks_.begin(), marks_.end(), frame,
                                [](int64_t f, const Mark& m) { return f < m.frame; });
  if (after == marks_.begin()) return marks_.front().time;
  const Mark& mark = *(after - 1);
  VirtualTime t = mark.time + FramesTime(frame - mark.frame);
  return after == marks_.end() ? t : std::min(t, after->time);
}

VirtualTime PlaybackClock::Heard(int64_t queuedFrames, int64_t wallNow) const {
  if (!cardOpen()) return pacer_.DueAt(wallNow);
  if (!started_) return StreamTime(0);
  if (dry_) return pacer_.DueAt(wallNow);
  // What it took last waits behind what it holds; of that, half a take has
  // been heard on average, and half of what a server asks for at a time.
  return StreamTime(
      std::max<int64_t>(Taken(queuedFrames) - holdFrames_ + chunkFrames_ / 2 + serverAsk_ / 2, 0));
}

int64_t PlaybackClock::UntilHeard(VirtualTime t, int64_t queuedFrames, int64_t wallNow) const {
  return std::max<int64_t>(t - Heard(queuedFrames, wallNow), 0);
}

PlaybackClock::Step PlaybackClock::AtFrame(VirtualTime now, int64_t queuedFrames, int64_t wallNow) {
  Step step;
  if (!cardOpen()) {
    step.wait = pacer_.SleepBefore(now, wallNow);
    return step;
  }
  const int64_t taken = Taken(queuedFrames);
  const VirtualTime ahead = now - StreamTime(taken);
  if (!started_) {
    // A device started on a short queue takes part of a chunk and pads it
    // with silence: it starts once the queue holds what the device takes at
    // once and what it keeps queued.
    if (ahead < queueTarget_ + FramesTime(holdFrames_)) return step;
    started_ = true;
    step.startDevice = true;
    lastTaken_ = taken;
    lastProgress_ = wallNow;
  }
  if (taken != lastTaken_ || queuedFrames == 0) {
    lastTaken_ = taken;
    lastProgress_ = wallNow;
  } else if (wallNow - lastProgress_ > kStuckAfter) {
    step.deviceStuck = true;
    return step;
  }
  // A card that is open but plays nothing leaves the device nothing to
  // count: the wall clock goes on from the last sound until it plays again.
  if (queuedFrames == 0) {
    if (!dry_) pacer_.Restart(StreamTime(taken), wallNow);
    dry_ = true;
    step.wait = pacer_.SleepBefore(now, wallNow);
    return step;
  }
  dry_ = false;
  while (marks_.size() > 2 && marks_[1].frame <= taken - holdFrames_) marks_.pop_front();
  if (ahead > queueTarget_ + burst_) step.wait = ahead - queueTarget_;
  return step;
}

void PlaybackClock::Pause(int64_t queuedFrames, int64_t wallNow) {
  heardAtPause_ = Heard(queuedFrames, wallNow);
}

void PlaybackClock::Resume(int64_t wallNow) {
  if (cardOpen()) {
    lastProgress_ = wallNow;
  } else {
    pacer_.Restart(heardAtPause_, wallNow);
  }
}

void PlaybackClock::Restart(VirtualTime now, int64_t wallNow) {
  if (cardOpen()) {
    lastProgress_ = wallNow;
  } else {
    pacer_.Restart(now, wallNow);
  }
}

}  // namespace kalvero::host
