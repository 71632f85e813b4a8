// Loads arbitrary files as the player loads a module of the play list: from
// a file through DOS, by its header, the sync commands taken out, into
// libxmp, and plays it for a while.  A module either loads and plays ticks
// that hold whole frames of sound, or is refused with a message.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/player/option_file.h"
#include "platform/player/resident_player.h"

namespace fs = std::filesystem;
using namespace kalvero;

namespace {
const fs::path& Base() {
  static const fs::path base = [] {
    fs::path dir =
        fs::temp_directory_path() / ("kalvero-fuzz-module-" + std::to_string(::getpid()));
    fs::create_directories(dir / "show");
    fs::create_directories(dir / "c");
    return dir;
  }();
  return base;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  FILE* file = std::fopen((Base() / "show" / "KALVERO.EXE").c_str(), "wb");
  if (!file) return 0;
  // The first byte picks where in the file the module starts, as the play
  // list's offsets do.
  const uint32_t offset = data[0] % 8;
  for (uint32_t i = 0; i < offset; ++i) std::fputc(0x90, file);
  std::fwrite(data + 1, 1, size - 1, file);
  std::fclose(file);

  static Machine pc;
  static bool rooted = false;
  if (!rooted) {
    pc.dos().SetRoots(Base() / "show", Base() / "c");
    rooted = true;
  }
  player::PlayerOptions options;
  options.rate = 8000;  // few samples a tick: more ticks for the time
  options.device = player::SoundDevice::kMono;
  std::string error;
  auto module = player::LoadModule(pc, {"kalvero.exe", offset}, options, error);
  if (pc.dos().files().openCount() != 0) __builtin_trap();
  if (!module) {
    if (error.empty()) __builtin_trap();
    return 0;
  }
  for (int tick = 0; tick < 300; ++tick) {
    const auto played = module->PlayTick(255);
    if (played.frames <= 0) __builtin_trap();
    if (played.samples.size() != static_cast<size_t>(played.frames) * 1) __builtin_trap();
    for (const auto& note : played.newNotes) {
      if (note && (*note < 0 || *note >= player::ModulePlayer::kSemitones)) __builtin_trap();
    }
  }
  return 0;
}
