#pragma once
#include <SDL.h>

#include <span>
#include <string>
#include <vector>

#include "platform/sound_card.h"

namespace kalvero::host {

// The sound card to SDL's audio queue, from the machine's thread (no callback,
// no shared state).  The queue is kept near the chosen latency: filled with
// silence when it ran dry (a stall, or the first sound), trimmed when the
// device's clock is slower than the virtual one.
class SdlAudio {
 public:
  explicit SdlAudio(int latencyMs) : latencyMs_(latencyMs) {}
  ~SdlAudio();
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;

  // False with the reason when there is no audio device.
  bool Init(std::string* error);
  // Samples the sound card plays; opens the device in the card's format.
  void Play(const SoundCard::Format& format, std::span<const int16_t> samples);
  void Close();
  // Drops what is queued and not yet played.
  void Flush();
  // Set when the device could not be opened for a format (once).
  const std::string& failure() const { return failure_; }

 private:
  bool OpenFor(const SoundCard::Format& format);
  uint32_t BytesFor(int ms) const;

  int latencyMs_;
  bool initialised_ = false;
  SDL_AudioDeviceID device_ = 0;
  SoundCard::Format format_;
  int deviceMs_ = 0;  // the device's own buffer
  std::string failure_;
  std::vector<int16_t> silence_;
};

}  // namespace kalvero::host
