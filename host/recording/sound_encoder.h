#pragma once
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "host/process/subprocess.h"
#include "host/recording/sound_sink.h"

namespace kalvero::host {

// A capture's sound encoded while the run goes on, by an ffmpeg of its own
// fed through a pipe, into `output` (the codec as ffmpeg's arguments, such
// as {"-c:a", "aac", "-b:a", "192k"}).  As the end of the stream may still
// cut what came last, samples wait here until Settle says they are in; the
// encoder starts once the format is known.
class SoundEncoder : public SoundSink {
 public:
  SoundEncoder(std::filesystem::path output, std::vector<std::string> codec)
      : output_(std::move(output)), codec_(std::move(codec)) {}

  void Begin(int rate, int channels) override;
  void Append(std::span<const int16_t> samples) override;
  void AppendSilence(int64_t frames) override;
  // False when ffmpeg could not encode the stream (error() says why).
  bool Finish(int64_t frames) override;
  bool FinishAtMost(int64_t frames) override;
  int64_t frames() const override { return frames_; }
  void Settle(int64_t frames) override;

  const std::string& error() const { return error_; }

 private:
  // Sends what is settled of the waiting samples, or all of them.
  void Send(bool all);
  bool Close(int64_t frames);

  std::filesystem::path output_;
  std::vector<std::string> codec_;
  Subprocess ffmpeg_;
  bool started_ = false;
  int channels_ = 0;
  int64_t frames_ = 0;   // in the stream so far, sent or waiting
  int64_t sent_ = 0;     // frames gone to ffmpeg
  int64_t settled_ = 0;  // the stream is at least this long
  std::vector<int16_t> waiting_;
  std::string error_;
};

}  // namespace kalvero::host
