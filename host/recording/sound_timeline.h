#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "host/recording/sound_sink.h"
#include "platform/clock.h"
#include "platform/sound_card.h"

namespace kalvero::host {

// Lays the sound card's output on the virtual clock as one continuous stream:
// silence where the card was closed or quiet, the card's samples where it
// played, so sound and pictures of a capture stay together.  The first format
// the card plays in is the stream's; a run that never plays gets silence.
class SoundTimeline {
 public:
  static constexpr int kSilentRate = 44100;
  static constexpr int kSilentChannels = 2;

  explicit SoundTimeline(SoundSink& out) : out_(out) {}

  void Play(const SoundCard::Format& format, std::span<const int16_t> samples, VirtualTime now);
  // The stream will end at virtual time `end` or later (a sink may then let
  // go of what comes before).
  void Settle(VirtualTime end);
  // Ends the stream at virtual time `end`, with silence after the last sound.
  bool Finish(VirtualTime end);
  // Ends the stream where the sound ended (and at `end` at the latest).
  bool FinishAtSoundEnd(VirtualTime end);

  bool changedFormat() const { return changedFormat_; }

 private:
  int64_t FramesAt(VirtualTime t) const;
  void Start(int rate, int channels);

  SoundSink& out_;
  SoundCard::Format format_;
  bool started_ = false;
  bool changedFormat_ = false;
  std::vector<int16_t> converted_;
};

}  // namespace kalvero::host
