#pragma once
#include <cstdint>
#include <functional>
#include <span>

namespace kalvero {

// The machine's sound output: 16-bit signed PCM, mono or interleaved stereo.
// The player opens it at the option file's rate; the host (window, WAV writer,
// recorder) listens.
class SoundCard {
 public:
  struct Format {
    int rate = 0;      // 0: closed
    int channels = 0;  // 1 or 2
  };
  using Listener = std::function<void(const Format&, std::span<const int16_t> samples)>;
  using FormatListener = std::function<void(const Format&)>;

  void Open(int rate, int channels) {
    format_ = {rate, channels};
    if (onFormat_) onFormat_(format_);
  }
  void Close() {
    format_ = {};
    if (onFormat_) onFormat_(format_);
  }
  const Format& format() const { return format_; }
  void Play(std::span<const int16_t> samples) {
    if (listener_ && format_.rate > 0) listener_(format_, samples);
  }
  void SetListener(Listener l) { listener_ = std::move(l); }
  void SetFormatListener(FormatListener l) { onFormat_ = std::move(l); }

 private:
  Format format_;
  Listener listener_;
  FormatListener onFormat_;
};

}  // namespace kalvero
