#include "host/recording/sound_timeline.h"

namespace kalvero::host {

namespace {
// Output later than this behind the clock is a pause in the sound; less is the
// rounding of tick lengths to whole samples.
constexpr VirtualTime kGapTolerance = 10 * kMillisecond;
}  // namespace

int64_t SoundTimeline::FramesAt(VirtualTime t) const {
  return static_cast<int64_t>(static_cast<Int128>(t) * format_.rate / kSecond);
}

void SoundTimeline::Start(int rate, int channels) {
  started_ = true;
  format_ = {rate, channels};
  out_.Begin(rate, channels);
}

void SoundTimeline::Play(const SoundCard::Format& format, std::span<const int16_t> samples,
                         VirtualTime now) {
  if (format.rate <= 0 || (format.channels != 1 && format.channels != 2)) return;
  if (!started_) Start(format.rate, format.channels);
  if (format.rate != format_.rate) {
    // Resampling would colour the sound; a show plays at one rate anyway.
    changedFormat_ = true;
    return;
  }
  int64_t due = FramesAt(now);
  if (due - out_.frames() > FramesAt(kGapTolerance)) out_.AppendSilence(due - out_.frames());
  if (format.channels == format_.channels) {
    out_.Append(samples);
    return;
  }
  converted_.clear();
  if (format_.channels == 2) {
    for (int16_t s : samples) converted_.insert(converted_.end(), {s, s});
  } else {
    for (size_t i = 0; i + 1 < samples.size(); i += 2) {
      converted_.push_back(static_cast<int16_t>((samples[i] + samples[i + 1]) / 2));
    }
  }
  out_.Append(converted_);
}

void SoundTimeline::Settle(VirtualTime end) {
  if (started_) out_.Settle(FramesAt(end));
}

bool SoundTimeline::Finish(VirtualTime end) {
  if (!started_) Start(kSilentRate, kSilentChannels);
  return out_.Finish(FramesAt(end));
}

bool SoundTimeline::FinishAtSoundEnd(VirtualTime end) {
  if (!started_) Start(kSilentRate, kSilentChannels);
  return out_.FinishAtMost(FramesAt(end));
}

}  // namespace kalvero::host
