#pragma once
#include <optional>
#include <span>
#include <string>

#include "host/pacer.h"
#include "host/sdl_audio.h"
#include "host/typematic.h"
#include "host/viewport.h"
#include "host/window.h"
#include "platform/clock.h"
#include "platform/frame.h"
#include "platform/sound_card.h"

namespace kalvero {
class Machine;
}

namespace kalvero::host {

// A run in real time: the window, the sound device, keys from the user, and
// virtual time paced against the wall clock at every frame start.
class LiveSession {
 public:
  struct Settings {
    Aspect aspect = Aspect::kFourThree;
    bool fullscreen = false;
    bool sound = true;
    int audioLatencyMs = 60;
  };

  LiveSession(Machine& pc, const Settings& settings);

  bool Open(std::string* error);
  // From the machine's frame listener.
  void OnFrame(const Frame& frame);
  // From the sound card's listener.
  void Play(const SoundCard::Format& format, std::span<const int16_t> samples);
  // Keeps the picture on show, the machine idle, until a key, the window's
  // close, a scripted key (`scriptedKey`, virtual time) or power-off.
  void HoldPicture(std::optional<VirtualTime> scriptedKey);

 private:
  void OnKey(PcKey key, bool down);
  void SaveScreenshot();
  void WarnSilent(const std::string& why);

  Machine& pc_;
  Settings settings_;
  Window window_;
  SdlAudio audio_;
  bool soundOn_ = false;
  bool warnedSilent_ = false;
  Pacer pacer_;
  Typematic typematic_;
  Window::Input input_;
  bool holding_ = false;
  bool holdEnded_ = false;
  bool closed_ = false;
};

}  // namespace kalvero::host
