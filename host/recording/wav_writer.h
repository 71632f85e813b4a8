#pragma once
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "host/recording/sound_sink.h"

namespace kalvero::host {

// 16-bit PCM WAV written as it comes, readable at every moment: the header
// holds a real format from the start and the sizes of what is written so far.
// It stops at the format's limit (its sizes are 32-bit) and says so.
class WavWriter : public SoundSink {
 public:
  // The most sample bytes a WAV can hold: the RIFF size counts 36 bytes of
  // header besides them.
  static constexpr uint64_t kFormatLimit = 0xFFFFFFFFull - 36;

  explicit WavWriter(uint64_t maxDataBytes = kFormatLimit) : maxDataBytes_(maxDataBytes) {}
  ~WavWriter() override;
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  // Creates the file with `rate` and `channels` until Begin says otherwise
  // (false with `error` set when it cannot be written).
  bool Create(const std::filesystem::path& path, int rate = 44100, int channels = 2);
  // The stream's format; only before any sample is written.
  void Begin(int rate, int channels) override;
  void Append(std::span<const int16_t> samples) override;
  void AppendSilence(int64_t frames) override;
  // Pads with silence or cuts to exactly `frames` (as far as the limit
  // allows), and closes.
  bool Finish(int64_t frames) override;
  // Cuts to at most `frames`, never pads, and closes.
  bool FinishAtMost(int64_t frames) override;

  int64_t frames() const override { return frames_; }
  int rate() const { return rate_; }
  // The format's limit was reached: what came after it is not in the file.
  bool full() const { return full_; }
  bool failed() const { return !error_.empty(); }
  const std::string& error() const { return error_; }

 private:
  bool WriteHeader();
  bool UpdateSizes();
  bool Close();
  void Fail(const char* what);

  uint64_t maxDataBytes_;
  std::filesystem::path path_;
  int fd_ = -1;
  int rate_ = 0;
  int channels_ = 0;
  int64_t frames_ = 0;
  bool full_ = false;
  std::string error_;
};

}  // namespace kalvero::host
