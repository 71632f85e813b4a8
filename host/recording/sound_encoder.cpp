#include "host/recording/sound_encoder.h"

#include <algorithm>

namespace kalvero::host {

void SoundEncoder::Begin(int rate, int channels) {
  if (started_ || rate <= 0 || channels <= 0) return;
  started_ = true;
  channels_ = channels;
  std::vector<std::string> argv = {FindOnPath("ffmpeg"),
                                   "-hide_banner",
                                   "-loglevel",
                                   "error",
                                   "-nostdin",
                                   "-y",
                                   "-f",
                                   "s16le",
                                   "-ar",
                                   std::to_string(rate),
                                   "-ac",
                                   std::to_string(channels),
                                   "-i",
                                   "pipe:0"};
  argv.insert(argv.end(), codec_.begin(), codec_.end());
  // "file:" keeps ffmpeg from reading the name as an option or a protocol.
  argv.push_back("file:" + output_.string());
  ffmpeg_.Start(argv, true, &error_);
}

void SoundEncoder::Append(std::span<const int16_t> samples) {
  if (!started_ || !error_.empty()) return;
  const size_t whole = samples.size() / static_cast<size_t>(channels_) * channels_;
  waiting_.insert(waiting_.end(), samples.begin(), samples.begin() + static_cast<ptrdiff_t>(whole));
  frames_ += static_cast<int64_t>(whole) / channels_;
  Send(false);
}

void SoundEncoder::AppendSilence(int64_t frames) {
  if (!started_ || !error_.empty() || frames <= 0) return;
  waiting_.insert(waiting_.end(), static_cast<size_t>(frames) * channels_, int16_t{0});
  frames_ += frames;
  Send(false);
}

void SoundEncoder::Settle(int64_t frames) {
  settled_ = std::max(settled_, frames);
  Send(false);
}

void SoundEncoder::Send(bool all) {
  if (!error_.empty()) return;
  const int64_t upTo = all ? frames_ : std::min(frames_, settled_);
  if (upTo <= sent_) return;
  const auto count = static_cast<size_t>(upTo - sent_) * channels_;
  if (!ffmpeg_.Write(waiting_.data(), count * sizeof(int16_t))) {
    error_ = "ffmpeg failed while encoding the sound for " + output_.string();
    return;
  }
  waiting_.erase(waiting_.begin(), waiting_.begin() + static_cast<ptrdiff_t>(count));
  sent_ = upTo;
}

bool SoundEncoder::Close(int64_t frames) {
  if (!started_) {
    if (error_.empty()) error_ = "no sound format for " + output_.string();
    return false;
  }
  if (frames < sent_ && error_.empty()) {
    error_ = "the sound for " + output_.string() + " was cut where it was already encoded";
  }
  if (frames > frames_) AppendSilence(frames - frames_);
  if (frames < frames_ && frames >= sent_) {
    waiting_.resize(static_cast<size_t>(frames - sent_) * channels_);
    frames_ = frames;
  }
  Send(true);
  ffmpeg_.CloseStdin();
  const int status = ffmpeg_.Wait();
  if (status != 0 && error_.empty()) {
    error_ = "ffmpeg failed while encoding the sound for " + output_.string();
  }
  return error_.empty();
}

bool SoundEncoder::Finish(int64_t frames) {
  return Close(frames);
}

bool SoundEncoder::FinishAtMost(int64_t frames) {
  return Close(std::min(frames, frames_));
}

}  // namespace kalvero::host
