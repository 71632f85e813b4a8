#pragma once
#include <algorithm>
#include <cstdint>
#include <deque>

#include "host/window/pacer.h"
#include "platform/clock.h"
#include "platform/vga.h"

namespace kalvero::host {

// When a run in real time lets the machine go on, and which picture is due.
//
// While the sound card is open the sound device is the clock: the machine may
// run ahead of what the device has taken by the latency and no further (what
// the device and a sound server hold plays on top of that), so a
// device that is fast, slow or late, and a host that stalls, all come out as
// a queue that is a little shorter or longer for a while.  Nothing is thrown
// away and no silence is put in: a stall longer than the queue is one gap,
// and the show goes on from where it was.  The picture of a moment is due
// when the sound of that moment is heard.  While the card is closed the wall
// clock paces (Pacer).
//
// The machine goes on in bursts: it stops a `burst` beyond the latency and
// goes on again once it is back at it (with the card closed: up to a burst
// ahead of the wall clock, then on time), so that a run in real time wakes
// once every few frames, not at every frame.
//
// No SDL here: the device is seen only through the frames it has yet to take.
// Wall times and virtual times in nanoseconds.
class PlaybackClock {
 public:
  // A device that takes nothing for this long while it has sound is stuck.
  static constexpr int64_t kStuckAfter = 2 * kSecond;

  explicit PlaybackClock(VirtualTime latency, VirtualTime burst = 0)
      : latency_(latency), burst_(std::min(burst, latency)), pacer_(Vga::FrameStart(4), burst_) {}

  // The card opened at virtual time `now`; the device, opened paused, takes
  // `chunkFrames` at a time at `rate`, and holds at most `holdFrames` taken
  // but not yet heard.  A sound server behind it may ask for `askFrames` at
  // once (0: a take at a time).
  void OpenCard(int rate, int chunkFrames, int64_t holdFrames, VirtualTime now,
                int64_t askFrames = 0);
  // The card closed (or the sound went off): the wall clock takes over from
  // the moment being heard, so the queue plays out before the machine goes on.
  void CloseCard(int64_t queuedFrames, int64_t wallNow);
  bool cardOpen() const { return rate_ > 0; }
  bool deviceStarted() const { return cardOpen() && started_; }
  // The card's samples of virtual time `now` on were handed to the device.
  void Queued(VirtualTime now, int64_t frames);

  struct Step {
    int64_t wait = 0;          // wall time to wait before asking again; 0: go on
    bool startDevice = false;  // the device has its first queue: let it play
    bool deviceStuck = false;  // it takes nothing: turn the sound off
  };
  // At the frame start of virtual time `now`, the device having
  // `queuedFrames` yet to take.
  Step AtFrame(VirtualTime now, int64_t queuedFrames, int64_t wallNow);
  // The virtual time of what is heard (or, with the card closed, due) now.
  VirtualTime Heard(int64_t queuedFrames, int64_t wallNow) const;
  // The wall time until `t` is heard, at least 0.
  int64_t UntilHeard(VirtualTime t, int64_t queuedFrames, int64_t wallNow) const;
  // The virtual PC stops (its device paused too) and goes on again from the
  // moment heard when it stopped: the time between is neither a stall nor
  // a debt to catch up.
  void Pause(int64_t queuedFrames, int64_t wallNow);
  void Resume(int64_t wallNow);
  // The show goes on from virtual time `now` after a stop of its own (the
  // study view's pause): no debt, no stall.
  void Restart(VirtualTime now, int64_t wallNow);

  int stalls() const { return pacer_.stalls(); }

 private:
  struct Mark {
    int64_t frame;     // the card's stream position, in sample frames
    VirtualTime time;  // the virtual time the card played it
  };
  VirtualTime StreamTime(int64_t frame) const;
  VirtualTime FramesTime(int64_t frames) const {
    return static_cast<VirtualTime>(static_cast<Int128>(frames) * kSecond / rate_);
  }
  int64_t Taken(int64_t queuedFrames) const { return written_ - queuedFrames; }

  VirtualTime latency_;
  VirtualTime burst_;
  Pacer pacer_;
  int rate_ = 0;
  int chunkFrames_ = 0;
  int64_t holdFrames_ = 0;
  int64_t serverAsk_ = 0;        // what a sound server asks for at a time, beyond a take
  VirtualTime queueTarget_ = 0;  // how far the machine runs ahead of what the device took
  bool started_ = false;
  bool dry_ = false;  // the device has taken all there is
  int64_t written_ = 0;
  std::deque<Mark> marks_;
  int64_t lastTaken_ = 0;
  int64_t lastProgress_ = 0;
  VirtualTime heardAtPause_ = 0;
};

}  // namespace kalvero::host
