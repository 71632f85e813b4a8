#pragma once
#include <cstdint>
#include <deque>

#include "host/window/playback_clock.h"
#include "platform/clock.h"
#include "platform/frame.h"

namespace kalvero::host {

// When a run in real time shows each picture and lets the machine go on, at
// the machine's frame starts.  The pictures computed and not yet heard wait
// here and each is shown when its moment is heard (PlaybackClock); the
// machine goes on in bursts while it is not too far ahead of the sound.
// Between frame starts the host waits once for whichever comes first, the
// next picture's moment or the machine's turn, so it wakes at most once per
// picture shown, and every few frames while the picture stands still.  A
// picture that shows what the one before it showed is not queued: nothing on
// screen would change.
//
// No SDL here: the device is seen only through the frames it has yet to take.
// Wall times and virtual times in nanoseconds.
class FrameSchedule {
 public:
  // Pictures waiting for their sound, at most: a second of them.
  static constexpr size_t kMaxPending = 70;

  explicit FrameSchedule(VirtualTime latency);

  PlaybackClock& clock() { return clock_; }
  const PlaybackClock& clock() const { return clock_; }

  // The picture of a frame start, queued unless it shows what the last one
  // queued or shown shows; `always` queues it anyway (a view that shows more
  // than the picture).  True when it was queued.
  bool Add(const Frame& frame, bool always = false);

  struct Step {
    int64_t wait = 0;             // wall time to wait before asking again; 0: go on
    bool startDevice = false;     // the device has its first queue: let it play
    bool deviceStuck = false;     // it takes nothing: turn the sound off
    const Frame* show = nullptr;  // the picture to show now, if one is due
  };
  // At the frame start of virtual time `now`, and again after each wait: the
  // newest picture heard by now (those before it are passed over), and how
  // long to wait: until the next picture's own moment or until the machine
  // may go on, whichever comes first.
  Step Next(VirtualTime now, int64_t queuedFrames, int64_t wallNow);

  // The newest picture heard by now, if one is due (those before it are
  // passed over): while the last sound plays out, with the machine off.
  const Frame* TakeHeard(int64_t queuedFrames, int64_t wallNow);

  // Shown at once, outside the schedule (the study view's steps): the
  // pictures waiting are dropped.
  void ShowNow(const Frame& frame);
  // The picture on show; empty before the first.
  const Frame& shown() const { return shown_; }
  size_t pending() const { return pending_.size(); }

 private:
  PlaybackClock clock_;
  std::deque<Frame> pending_;
  Frame shown_;
};

}  // namespace kalvero::host
