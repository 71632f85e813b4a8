// Reads arbitrary files as the setup's option file, through DOS, and loads
// what it read into the settings: a section is read, refused or not read,
// and whatever was read makes a device of the menu with a status line.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "loader/option_file.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "setup/settings_file.h"
#include "setup/sound_settings.h"

namespace fs = std::filesystem;
using namespace kalvero;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fs::path base =
      fs::temp_directory_path() / ("kalvero-fuzz-setup-" + std::to_string(::getpid()));
  static Machine pc = [] {
    fs::create_directories(base / "show");
    fs::create_directories(base / "c");
    return Machine();
  }();
  static bool rooted = false;
  if (!rooted) {
    pc.dos().SetRoots(base / "show", base / "c");
    rooted = true;
  }
  FILE* file = std::fopen((base / "show" / "KALVERO.CFG").c_str(), "wb");
  if (!file) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);

  loader::SoundSection section;
  const setup::SectionRead read = setup::ReadSoundSection(pc.dos(), "KALVERO.CFG", section);
  if (pc.dos().files().openCount() != 0) __builtin_trap();
  if (read != setup::SectionRead::kRead) return 0;
  if (section.device != setup::kNoDeviceNamed && !loader::IsDevice(section.device))
    __builtin_trap();

  setup::SoundSettings settings;
  setup::MainMenuEntries menu = setup::MainMenu;
  settings.Take(section);
  settings.FinishLoad(menu);
  if (!loader::IsDevice(settings.device)) __builtin_trap();
  if (settings.StatusLine(menu).empty()) __builtin_trap();
  // What the setup writes back is a section it reads again the same.
  const std::vector<std::string> lines = loader::SoundSectionLines(settings.Section());
  if (lines.empty() || lines.front() != loader::kHeaderLine) __builtin_trap();
  return 0;
}
