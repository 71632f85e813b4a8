#pragma once
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

#include "host/cli/options.h"
#include "host/recording/chapters.h"
#include "host/recording/recorder.h"
#include "host/recording/sound_timeline.h"
#include "host/recording/wav_writer.h"
#include "host/session/frame_digests.h"
#include "platform/clock.h"
#include "platform/frame.h"
#include "platform/sound_card.h"

namespace kalvero {
class Machine;
}

namespace kalvero::host {

// The files the run writes as it goes: the WAV and the recording, both from
// `origin` on (the start of the run, or of the part --part shows); the
// recording's chapters come from `chapters`, which outlives the captures.
class Captures {
 public:
  bool Start(const Options& options, Machine& pc, VirtualTime origin,
             const ChapterMarks* chapters = nullptr);
  void AddFrame(const Frame& frame);
  void Play(const SoundCard::Format& format, std::span<const int16_t> samples, VirtualTime now);
  // False when a capture could not be completed (said on standard error).
  bool Finish(VirtualTime end);

 private:
  VirtualTime origin_ = 0;
  const ChapterMarks* chapters_ = nullptr;
  WavWriter wav_;
  std::unique_ptr<SoundTimeline> wavTimeline_;
  Recorder recorder_;
};

// The --screenshot pictures, each taken when its time comes.  Those due at
// the very end (a run that ends at time 0, or --until at the same time) are
// taken after the program; those after the end cannot be.
class Screenshots {
 public:
  // Times count from `origin`.
  Screenshots(const std::vector<Screenshot>& shots, Machine& pc, VirtualTime origin = 0);
  // False when a picture could not be written or the run ended before its time
  // (said on standard error).
  bool Finish(Machine& pc);

 private:
  void Take(size_t i, Machine& pc);

  const std::vector<Screenshot>& shots_;
  std::vector<bool> taken_;
  VirtualTime origin_;
  bool ok_ = true;
};

// The frames' digests, then the finished WAV's, into --digests' file.
bool WriteDigests(const Options& run, const FrameDigests& digests);

}  // namespace kalvero::host
