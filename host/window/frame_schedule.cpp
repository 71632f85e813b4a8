#include "host/window/frame_schedule.h"

#include <algorithm>
#include <utility>

#include "platform/vga.h"

namespace kalvero::host {

namespace {
constexpr VirtualTime kFrame = Vga::FrameStart(1);
// A picture is due within half a frame of its moment.
constexpr VirtualTime kHalfFrame = kFrame / 2;
// How far beyond the latency the machine runs at a time: three frames, so
// that it goes on from the wakes of pictures up to four frames apart, and
// wakes about every fourth frame while nothing on screen changes.
constexpr VirtualTime kBurst = 3 * kFrame;
}  // namespace

FrameSchedule::FrameSchedule(VirtualTime latency) : clock_(latency, kBurst) {}

bool FrameSchedule::Add(const Frame& frame, bool always) {
  const Frame& last = pending_.empty() ? shown_ : pending_.back();
  if (!always && !last.pixels.empty() && frame.ShowsTheSameAs(last)) return false;
  pending_.push_back(frame);
  return true;
}

FrameSchedule::Step FrameSchedule::Next(VirtualTime now, int64_t queuedFrames, int64_t wallNow) {
  const PlaybackClock::Step go = clock_.AtFrame(now, queuedFrames, wallNow);
  Step step;
  step.startDevice = go.startDevice;
  step.deviceStuck = go.deviceStuck;
  step.show = TakeHeard(queuedFrames, wallNow);
  step.wait = go.wait;
  if (step.wait > 0 && !pending_.empty()) {
    // Aimed at the picture's own moment, not the start of its half frame:
    // the device's clock moves a take at a time, and a wake a little off
    // either way still finds the picture due.  The machine's turn waits up
    // to a frame to come with it: a wake of its own a moment before a
    // picture would show the picture early.
    const int64_t untilPicture =
        std::max<int64_t>(clock_.UntilHeard(pending_.front().time, queuedFrames, wallNow), 1);
    if (untilPicture <= step.wait + kFrame) step.wait = untilPicture;
  }
  return step;
}

const Frame* FrameSchedule::TakeHeard(int64_t queuedFrames, int64_t wallNow) {
  const VirtualTime upTo = clock_.Heard(queuedFrames, wallNow) + kHalfFrame;
  bool due = false;
  while (!pending_.empty() && (pending_.front().time <= upTo || pending_.size() > kMaxPending)) {
    shown_ = std::move(pending_.front());
    pending_.pop_front();
    due = true;
  }
  return due ? &shown_ : nullptr;
}

void FrameSchedule::ShowNow(const Frame& frame) {
  pending_.clear();
  shown_ = frame;
}

}  // namespace kalvero::host
