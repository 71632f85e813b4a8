#include "host/sdl_audio.h"

#include <algorithm>

namespace kalvero::host {

namespace {
// How far the queue may grow past the latency before sound is dropped.
constexpr int kSlackMs = 40;

// The device's own buffer: a power of two of sample frames, about a quarter
// of the latency (512 at 44.1 kHz and 60 ms); the rest waits in the queue.
Uint16 DeviceFrames(int rate, int latencyMs) {
  int64_t wanted = static_cast<int64_t>(rate) * latencyMs / 4000;
  Uint16 frames = 64;
  while (frames < 4096 && frames * 2 <= wanted) frames = static_cast<Uint16>(frames * 2);
  return frames;
}
}  // namespace

SdlAudio::~SdlAudio() {
  Close();
  if (initialised_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlAudio::Init(std::string* error) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    *error = SDL_GetError();
    return false;
  }
  // A driver without a device (ALSA with no card) fails only at the first
  // open, after filling the terminal with its own complaints.
  if (SDL_GetNumAudioDevices(0) == 0) {
    *error = std::string("the ") + SDL_GetCurrentAudioDriver() + " driver finds none";
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  initialised_ = true;
  return true;
}

uint32_t SdlAudio::BytesFor(int ms) const {
  return static_cast<uint32_t>(static_cast<int64_t>(format_.rate) * ms / 1000) *
         static_cast<uint32_t>(format_.channels) * 2;
}

bool SdlAudio::OpenFor(const SoundCard::Format& format) {
  Close();
  SDL_AudioSpec want{};
  want.freq = format.rate;
  want.format = AUDIO_S16SYS;
  want.channels = static_cast<Uint8>(format.channels);
  want.samples = DeviceFrames(format.rate, latencyMs_);
  SDL_AudioSpec have{};
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
  if (device_ == 0) {
    failure_ = SDL_GetError();
    return false;
  }
  format_ = format;
  deviceMs_ = have.samples * 1000 / format.rate;
  return true;
}

void SdlAudio::Close() {
  if (device_) SDL_CloseAudioDevice(device_);
  device_ = 0;
  format_ = {};
}

void SdlAudio::Play(const SoundCard::Format& format, std::span<const int16_t> samples) {
  if (!initialised_ || !failure_.empty()) return;
  if (format.rate != format_.rate || format.channels != format_.channels) {
    if (!OpenFor(format)) return;
  }
  uint32_t bytes = static_cast<uint32_t>(samples.size_bytes());
  uint32_t queued = SDL_GetQueuedAudioSize(device_);
  uint32_t target = BytesFor(std::max(latencyMs_ - deviceMs_, 0));
  if (queued < bytes) {
    // Ran dry: start again one latency behind.
    silence_.assign(target / 2, 0);
    SDL_QueueAudio(device_, silence_.data(), static_cast<Uint32>(silence_.size() * 2));
    SDL_PauseAudioDevice(device_, 0);
  } else if (queued > target + BytesFor(kSlackMs)) {
    return;
  }
  SDL_QueueAudio(device_, samples.data(), bytes);
}

}  // namespace kalvero::host

namespace kalvero::host {

void SdlAudio::Flush() {
  if (device_) SDL_ClearQueuedAudio(device_);
}

}  // namespace kalvero::host
