// Reads arbitrary ULTRASND and BLASTER values (the input split at its first
// NUL) as the setup detects a card, then chooses every device in turn: each
// state has a status line, and a detected card chosen again comes back.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "setup/menu_tables.h"
#include "setup/sound_settings.h"

using namespace kalvero::setup;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const size_t split = text.find('\0');
  std::optional<std::string> ultrasnd, blaster;
  if (split == std::string_view::npos) {
    blaster = std::string(text);
  } else {
    ultrasnd = std::string(text.substr(0, split));
    blaster = std::string(text.substr(split + 1));
  }
  SoundSettings settings;
  MainMenuEntries menu = MainMenu;
  settings.DetectSoundCard(ultrasnd, blaster);
  settings.FinishLoad(menu);
  if (settings.StatusLine(menu).empty()) __builtin_trap();
  const SoundSettings detected = settings;
  for (uint16_t device = 1; device <= 8; ++device) {
    settings.ApplyChoice(menu, kSoundCard, device);
    settings.UpdateStatusText();
    if (settings.device != device || settings.StatusLine(menu).empty()) __builtin_trap();
  }
  if (detected.blasterFound) {
    settings.ApplyChoice(menu, kSoundCard, 5);
    if (settings.port != detected.blaster.port || settings.irq != detected.blaster.irq) {
      __builtin_trap();
    }
  }
  return 0;
}
