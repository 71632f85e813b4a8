#pragma once
#include <SDL.h>

#include <cstdint>
#include <span>
#include <string>

#include "platform/sound_card.h"

namespace kalvero::host {

// The sound card to SDL's audio queue, from the machine's thread (no callback,
// no shared state).  Everything the card plays is queued; when the device
// plays it is PlaybackClock's to decide.
class SdlAudio {
 public:
  explicit SdlAudio(int latencyMs) : latencyMs_(latencyMs) {}
  ~SdlAudio();
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;

  // False with the reason when there is no audio device.
  bool Init(std::string* error);
  // Opens the device for the card's format, paused and empty; false with
  // failure() set when it cannot be opened.
  bool Open(const SoundCard::Format& format);
  bool IsOpenFor(const SoundCard::Format& format) const {
    return device_ && format.rate == format_.rate && format.channels == format_.channels;
  }
  void Queue(std::span<const int16_t> samples);
  // The sample frames queued that the device has yet to take.
  int64_t QueuedFrames() const;
  // The sample frames the device takes from the queue at a time, and the
  // most it holds taken but not yet heard (its own and a sound server's
  // buffer).
  int chunkFrames() const { return chunkFrames_; }
  int rate() const { return format_.rate; }
  // What a sound server asks for at once (0: no server, a take at a time).
  int64_t askFrames() const { return askFrames_; }
  int64_t holdFrames() const { return holdFrames_; }
  void SetPlaying(bool playing);
  void Close();
  // Drops what is queued and not yet played.
  void Flush();
  const std::string& failure() const { return failure_; }

 private:
  int latencyMs_;
  bool initialised_ = false;
  SDL_AudioDeviceID device_ = 0;
  SoundCard::Format format_;
  int chunkFrames_ = 0;
  int64_t holdFrames_ = 0;
  int64_t askFrames_ = 0;
  int serverMs_ = 0;  // the sound server's buffer we asked for
  std::string failure_;
};

}  // namespace kalvero::host
