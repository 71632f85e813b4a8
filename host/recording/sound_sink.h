#pragma once
#include <cstdint>
#include <span>

namespace kalvero::host {

// Where a capture's sound goes as it is laid on the clock: a stream of 16-bit
// samples in one format, which may be padded or cut at its end.
class SoundSink {
 public:
  virtual ~SoundSink() = default;
  // The stream's format; only before any sample is written.
  virtual void Begin(int rate, int channels) = 0;
  virtual void Append(std::span<const int16_t> samples) = 0;
  virtual void AppendSilence(int64_t frames) = 0;
  // Pads with silence or cuts to exactly `frames`, and closes.
  virtual bool Finish(int64_t frames) = 0;
  // Cuts to at most `frames`, never pads, and closes.
  virtual bool FinishAtMost(int64_t frames) = 0;
  virtual int64_t frames() const = 0;
  // The stream will end at `frames` or later: what comes before is final.
  virtual void Settle(int64_t /*frames*/) {}
};

}  // namespace kalvero::host
