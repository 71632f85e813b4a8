#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/cli/environment.h"
#include "host/study/study_dump.h"
#include "host/window/frame_pixels.h"
#include "host/window/pc_keys.h"
#include "host/window/viewport.h"
#include "platform/clock.h"
#include "platform/player/player_script.h"

namespace kalvero::host {

struct Screenshot {
  VirtualTime time = 0;
  std::filesystem::path file;
};

struct Options {
  bool headless = false;
  std::string program;  // empty: KALVERO.EXE
  std::optional<VirtualTime> until;
  std::vector<Screenshot> screenshots;
  std::filesystem::path showDir;
  // Where the show was looked for and not found, when --show-dir was not given.
  std::vector<std::filesystem::path> showDirsLooked;
  std::filesystem::path driveC;
  // Drive C is the fallback under the temporary folder, which other users
  // share: it must be a private directory of ours.
  bool driveCPrivate = false;
  std::filesystem::path wav;
  std::filesystem::path record;
  bool recordLossless = false;
  int recordWidth = kCaptureWidth, recordHeight = kCaptureHeight;
  // Per program run, the digests of every frame shown, and the WAV's digest.
  std::filesystem::path digests;
  std::filesystem::path extractDir;  // set: extract the container there instead of running
  std::vector<ScriptedKey> keys;
  std::optional<VirtualTime> clock;  // DOS time of day at power-on
  std::vector<EnvSetting> env;
  std::optional<std::vector<player::ScriptEvent>> sync;
  Aspect aspect = Aspect::kFourThree;
  bool fullscreen = false;
  int audioLatencyMs = 60;
  bool noSound = false;
  std::string part;       // --part: the whole show, shown from this part's start
  bool timeline = false;  // print the show's timeline instead of its end screen
  bool list = false;      // print the programs and stop
  bool study = false;     // the study view open from the start
  std::vector<StudyDumpRequest> studyDumps;
};

// "kalvero 0.1.0 (commit 2f0d760f782b)": what --version says.
std::string VersionText();

// Parses the command line; on --help, --version or an error returns the exit
// status to leave with (0, or 2 for a usage error) after printing what to say.
std::optional<int> ParseOptions(int argc, const char* const* argv, Options& options);

}  // namespace kalvero::host
