#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/clock.h"

namespace kalvero::host::testing_support {

constexpr int kRate = 44100;
constexpr int kChunk = 256;       // what the device takes at a time
constexpr int kTickFrames = 882;  // the player's tick at 50 Hz
constexpr VirtualTime kTick = 20 * kMillisecond;
constexpr VirtualTime kLatency = 60 * kMillisecond;
// A frame of the 70 Hz monitor: 800 x 449 dots at 25.175 MHz.
constexpr VirtualTime kFrame = 14'268'123;

inline int64_t Frames(VirtualTime t) {
  return t * kRate / kSecond;
}

// A sound device as SDL drives one: from the moment it begins, it takes a
// chunk from the queue whenever what it holds leaves room for one, and plays
// what it holds at its own clock; a chunk the queue cannot fill is padded
// with silence.  A plain device holds one chunk; a sound server more, and it
// may ask for `ask` frames at a time, SDL's thread taking that many in
// chunks at once.
class SimulatedDevice {
 public:
  SimulatedDevice(int64_t hold, double speed, int64_t startDelay, int64_t ask = kChunk)
      : hold_(hold), speed_(speed), startDelay_(startDelay), ask_(ask) {}

  void Queue(int64_t frames) { queued_ += frames; }
  int64_t queued() const { return queued_; }
  void Start(int64_t wall) {
    if (started_) return;
    started_ = true;
    begin_ = static_cast<double>(wall + startDelay_);
    playedUntil_ = begin_;
  }
  void AdvanceTo(int64_t wall) {
    for (;;) {
      if (!started_) break;
      const double take = std::max(
          {begin_, playedUntil_ - static_cast<double>(hold_ - ask_) * FramePeriod(), frozenUntil_});
      if (take > static_cast<double>(wall)) break;
      for (int64_t asked = 0; asked < ask_; asked += kChunk) {
        const int64_t music = std::min<int64_t>(queued_, kChunk);
        queued_ -= music;
        const double plays = std::max(playedUntil_, take);
        chunks_.push_back({plays, taken_, music});
        taken_ += music;
        playedUntil_ = plays + kChunk * FramePeriod();
        const bool silent = music < kChunk && !ended_;
        if (silent) silent_ += kChunk - music;
        if (silent && !inGap_) ++gaps_;
        inGap_ = silent;
      }
    }
    maxQueued_ = std::max(maxQueued_, queued_);
  }
  // The whole process stops until `wall`, SDL's thread with it: the device
  // plays on from what it holds and takes nothing meanwhile.
  void Freeze(int64_t wall) { frozenUntil_ = static_cast<double>(wall); }
  // The music is over: what it plays from here on is the end, not a gap.
  void End() { ended_ = true; }

  // The wall time the card's stream frame `frame` is heard; -1 if it was not.
  double HeardAt(int64_t frame) const {
    auto chunk = std::upper_bound(chunks_.begin(), chunks_.end(), frame,
                                  [](int64_t f, const Chunk& c) { return f < c.from; });
    while (chunk != chunks_.begin()) {
      --chunk;
      if (chunk->music > 0 && frame < chunk->from + chunk->music) {
        return chunk->wall + static_cast<double>(frame - chunk->from) * FramePeriod();
      }
      if (chunk->music > 0) return -1;
    }
    return -1;
  }
  double firstHeard() const { return chunks_.empty() ? -1 : chunks_.front().wall; }
  int64_t silentFrames() const { return silent_; }
  int gaps() const { return gaps_; }
  int64_t maxQueued() const { return maxQueued_; }

 private:
  struct Chunk {
    double wall;    // when it starts to be heard
    int64_t from;   // the stream position of its first frame
    int64_t music;  // frames of the stream in it; the rest is silence
  };
  double FramePeriod() const { return 1e9 / (kRate * speed_); }

  int64_t hold_;
  double speed_;
  int64_t startDelay_;
  int64_t ask_;
  double frozenUntil_ = 0;
  bool started_ = false;
  bool ended_ = false;
  bool inGap_ = false;
  double begin_ = 0;
  double playedUntil_ = 0;
  int64_t queued_ = 0;
  int64_t taken_ = 0;
  int64_t silent_ = 0;
  int gaps_ = 0;
  int64_t maxQueued_ = 0;
  std::vector<Chunk> chunks_;
};

// A device with SDL's buffer alone, and one behind a sound server that keeps
// 20 ms of its own.
struct DeviceKind {
  const char* name;
  int64_t hold;
};
inline const DeviceKind kDevices[] = {{"plain device", kChunk}, {"sound server", 882}};

}  // namespace kalvero::host::testing_support
