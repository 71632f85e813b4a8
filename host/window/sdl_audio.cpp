#include "host/window/sdl_audio.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace kalvero::host {

namespace {
// SDL's own buffer: a power of two of sample frames, about an eighth of the
// latency (256 at 44.1 kHz and 60 ms).  What the device takes at a time must
// be small against the latency, or a queue shorter than one take pads the
// take with silence.
Uint16 ChunkFrames(int rate, int latencyMs) {
  int64_t wanted = static_cast<int64_t>(rate) * latencyMs / 8000;
  Uint16 frames = 64;
  while (frames < 4096 && frames * 2 <= wanted) frames = static_cast<Uint16>(frames * 2);
  return frames;
}

// What a sound server is asked to hold.  A whole-process stall (the desktop
// deschedules us) stops SDL's audio thread with the machine, so only what
// the server holds plays on: asked for B, PulseAudio holds between about
// half of B and B (it keeps part of it in the sink and refills in steps), so
// B is twice the latency and 40 ms more, for SDL's audio thread to come late
// on a busy host as well.  At 60 ms a stall of 80 ms left no gap; with the
// latency and 40 ms, stalls of 45 ms left gaps of up to 12 ms.
int ServerBufferMs(int latencyMs) {
  return 2 * latencyMs + 40;
}
constexpr const char* kPulseLatency = "PULSE_LATENCY_MSEC";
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
  // PulseAudio (and PipeWire's stand-in for it) buffers only one of SDL's
  // chunks unless told otherwise, and drops sound that comes late after an
  // underrun; the user's own setting wins.
  const char* driver = SDL_GetCurrentAudioDriver();
  if (driver && std::strcmp(driver, "pulseaudio") == 0) {
    const char* set = std::getenv(kPulseLatency);
    if (set && std::atoi(set) > 0) {
      serverMs_ = std::atoi(set);
    } else {
      serverMs_ = ServerBufferMs(latencyMs_);
      setenv(kPulseLatency, std::to_string(serverMs_).c_str(), 1);
    }
  }
  return true;
}

bool SdlAudio::Open(const SoundCard::Format& format) {
  if (!initialised_ || !failure_.empty()) return false;
  if (IsOpenFor(format)) {
    SDL_PauseAudioDevice(device_, 1);
    SDL_ClearQueuedAudio(device_);
    return true;
  }
  Close();
  SDL_AudioSpec want{};
  want.freq = format.rate;
  want.format = AUDIO_S16SYS;
  want.channels = static_cast<Uint8>(format.channels);
  want.samples = ChunkFrames(format.rate, latencyMs_);
  SDL_AudioSpec have{};
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
  if (device_ == 0) {
    failure_ = SDL_GetError();
    return false;
  }
  format_ = format;
  chunkFrames_ = have.samples;
  const int64_t server = static_cast<int64_t>(format.rate) * serverMs_ / 1000;
  holdFrames_ = std::max<int64_t>(server, chunkFrames_);
  // PulseAudio asks for a quarter of what it holds at a time.
  askFrames_ = server > 0 ? std::max<int64_t>(server / 4, chunkFrames_) : 0;
  return true;
}

void SdlAudio::Queue(std::span<const int16_t> samples) {
  if (device_) SDL_QueueAudio(device_, samples.data(), static_cast<Uint32>(samples.size_bytes()));
}

int64_t SdlAudio::QueuedFrames() const {
  if (!device_) return 0;
  return SDL_GetQueuedAudioSize(device_) / (static_cast<uint32_t>(format_.channels) * 2);
}

void SdlAudio::SetPlaying(bool playing) {
  if (device_) SDL_PauseAudioDevice(device_, playing ? 0 : 1);
}

void SdlAudio::Close() {
  if (device_) SDL_CloseAudioDevice(device_);
  device_ = 0;
  format_ = {};
  chunkFrames_ = 0;
  holdFrames_ = 0;
  askFrames_ = 0;
}

}  // namespace kalvero::host

namespace kalvero::host {

void SdlAudio::Flush() {
  if (device_) SDL_ClearQueuedAudio(device_);
}

}  // namespace kalvero::host
