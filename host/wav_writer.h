#pragma once
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

namespace kalvero::host {

// 16-bit PCM WAV written as it comes; the header gets its sizes at Finish.
class WavWriter {
 public:
  // Creates the file (false with `error` set when it cannot be written).
  bool Create(const std::filesystem::path& path);
  void Begin(int rate, int channels);
  void Append(std::span<const int16_t> samples);
  void AppendSilence(int64_t frames);
  // Pads with silence or cuts to exactly `frames`, writes the header, closes.
  bool Finish(int64_t frames);

  int64_t frames() const { return frames_; }
  bool failed() const { return !error_.empty(); }
  const std::string& error() const { return error_; }

 private:
  bool WriteHeader();
  void Fail(const char* what);

  std::filesystem::path path_;
  std::unique_ptr<FILE, int (*)(FILE*)> file_{nullptr, &std::fclose};
  int rate_ = 0;
  int channels_ = 0;
  int64_t frames_ = 0;
  std::string error_;
};

}  // namespace kalvero::host
