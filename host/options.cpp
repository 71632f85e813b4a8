#include "host/options.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/time_text.h"

#ifndef KALVERO_VERSION
// Must be a string literal, since the version flag joins it to "kalvero " by placing the two side
// by side.
#define KALVERO_VERSION "unknown"
#endif

namespace kalvero::host {

namespace {

constexpr int kMinLatencyMs = 10;
constexpr int kMaxLatencyMs = 1000;

// The show directory built next to the program, else the working directory;
// empty when there is neither (the working directory was deleted).
std::filesystem::path DefaultShowDir() {
  std::error_code ec;
  auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    auto built = self.parent_path().parent_path() / "show";
    if (std::filesystem::is_directory(built, ec)) return built;
  }
  auto here = std::filesystem::current_path(ec);
  return ec ? std::filesystem::path() : here;
}

// Where drive C goes when --drive-c is not given, and whether that is only the last resort.
struct DriveC {
  std::filesystem::path path;
  bool shared = false;  // under the temporary folder
};

DriveC DefaultDriveC() {
  // A relative XDG_STATE_HOME is to be ignored, as the XDG rules say.
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state && *state == '/') return {std::filesystem::path(state) / "kalvero" / "drive-c"};
  // An empty HOME counts as unset; otherwise the path would come out relative, as
  // .local/state/kalvero/drive-c.
  if (const char* home = std::getenv("HOME"); home && *home) {
    return {std::filesystem::path(home) / ".local" / "state" / "kalvero" / "drive-c"};
  }
  std::error_code ec;
  std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
  // temp_directory_path fails when, for example, TMPDIR names something that is not a directory.
  if (ec) temp = "/tmp";
  // The effective user id keeps users apart in a folder they share: user 1000 gets
  // /tmp/kalvero-1000/drive-c.
  return {temp / ("kalvero-" + std::to_string(::geteuid())) / "drive-c", true};
}

Screenshot ParseScreenshot(const std::string& text) {
  // Splits at the first colon, so the file name may hold more of them: 12.5:a:b.png is time 12.5
  // and file a:b.png. A text with no colon, or with nothing after it, is refused.
  auto colon = text.find(':');
  if (colon == std::string::npos || colon + 1 == text.size()) {
    throw CLI::ValidationError("--screenshot", "expected T:FILE, got \"" + text + "\"");
  }
  auto time = ParseSeconds(std::string_view(text).substr(0, colon));
  if (!time) throw CLI::ValidationError("--screenshot", "bad time in \"" + text + "\"");
  return {*time, text.substr(colon + 1)};
}

StudyDumpRequest ParseStudyDump(const std::string& text) {
  // The same split as for --screenshot, with a directory after the colon.
  auto colon = text.find(':');
  if (colon == std::string::npos || colon + 1 == text.size()) {
    throw CLI::ValidationError("--study-dump", "expected T:DIR, got \"" + text + "\"");
  }
  auto time = ParseSeconds(std::string_view(text).substr(0, colon));
  if (!time) throw CLI::ValidationError("--study-dump", "bad time in \"" + text + "\"");
  return {*time, text.substr(colon + 1)};
}

// The option's name is passed in only so that the error can say which option had the bad time.
VirtualTime ParseTimeOption(const std::string& name, const std::string& text) {
  auto time = ParseSeconds(text);
  if (!time) throw CLI::ValidationError(name, "expected seconds, got \"" + text + "\"");
  return *time;
}

// Called by app.exit for real errors only; --help and --version print their own text.
std::string UsageFailure(const CLI::App*, const CLI::Error& e) {
  return std::string("kalvero: ") + e.what() +
         "\nUsage: kalvero [OPTIONS]\nRun with --help for more information.\n";
}

}  // namespace

std::optional<int> ParseOptions(int argc, const char* const* argv, Options& options) {
  CLI::App app{"KALVERO, a demo by Quintavarelle, on a virtual PC.", "kalvero"};
  app.set_version_flag("--version", "kalvero " KALVERO_VERSION);
  app.failure_message(UsageFailure);
  app.get_formatter()->column_width(28);

  std::string program, until, clock, keys, sync, aspect = "4:3", showDir, driveC;
  std::vector<std::string> shots, env, studyDumps;

  app.add_option("--program", program,
                 "run one built-in program by its file name (KALVERO.004) or testcard, "
                 "instead of KALVERO.EXE")
      ->type_name("NAME");
  app.add_option("--sync", sync,
                 "with --program KALVERO.00n: what the scripted player writes into its block, "
                 "as index=value@T (3=1@20,5=2@31.5)")
      ->type_name("SCRIPT");
  app.add_flag("--headless", options.headless, "no window and no sound device; not paced");
  app.add_option("--until", until, "power off at virtual time T seconds")->type_name("T");
  app.add_option("--screenshot", shots, "PNG of the picture shown at virtual time T (repeatable)")
      ->type_name("T:FILE");
  app.add_option("--wav", options.wav, "the sound card output as a WAV file")->type_name("FILE");
  app.add_option("--record", options.record,
                 "video and sound of the run in one file (.mkv), through ffmpeg")
      ->type_name("FILE");
  app.add_option("--keys", keys, "scripted key presses KEY@T, comma-separated (Enter@3,Escape@9.5)")
      ->type_name("SCRIPT");
  app.add_option("--clock", clock,
                 "DOS time of day at power-on (default: local time in a window, "
                 "00:00:00 headless)")
      ->type_name("HH:MM:SS");
  app.add_option("--env", env, "set a DOS environment variable; NAME= removes it (repeatable)")
      ->type_name("NAME=VALUE");
  app.add_option("--show-dir", showDir, "the show directory (the DOS current directory)")
      ->type_name("DIR");
  app.add_option("--drive-c", driveC,
                 "the host directory that is drive C (default "
                 "$XDG_STATE_HOME/kalvero/drive-c)")
      ->type_name("DIR");
  app.add_option("--aspect", aspect, "4:3 (as a VGA monitor shows it) or square pixels")
      ->type_name("4:3|square");
  app.add_flag("--fullscreen", options.fullscreen, "start in fullscreen (Alt+Enter, F11 toggle)");
  app.add_option("--audio-latency", options.audioLatencyMs,
                 "sound latency in milliseconds, 10 to 1000 (default 60)")
      ->type_name("MS");
  app.add_flag("--no-sound", options.noSound, "run silent");
  app.add_option("--part", options.part,
                 "the whole show from the start of one part (KALVERO.005 or emblem), the setup's "
                 "defaults taken; --until, --screenshot and --keys times count from the part's "
                 "start")
      ->type_name("NAME");
  app.add_flag("--timeline", options.timeline,
               "run the whole show headless with the setup's defaults and print when each "
               "program, module, sync byte and scene begins");
  app.add_flag("--list", options.list,
               "list the programs, their files, and what each part's music sets to end it");
  app.add_flag("--study", options.study,
               "open the study view beside the picture (F12 in any window run): the panel, "
               "pause and step, memory views, seeks");
  app.add_option("--study-dump", studyDumps,
                 "write the study panel (panel.json), the four planes, all VGA memory and the "
                 "palette as PNGs into DIR at the first frame from virtual time T (repeatable)")
      ->type_name("T:DIR");
  app.add_option("--extract", options.extractDir,
                 "write the show's pictures, height map, meshes and modules into DIR and stop")
      ->type_name("DIR");

  try {
    app.parse(argc, argv);
    // An empty value is no value: taken as not given, --until "" would make a
    // headless run that never ends.
    for (const CLI::Option* option : app.get_options()) {
      if (option->get_items_expected_min() == 0) continue;  // a flag
      for (const std::string& value : option->results()) {
        if (value.empty())
          throw CLI::ValidationError(option->get_name(), "needs a value, got \"\"");
      }
    }
    if (aspect != "4:3" && aspect != "square") {
      throw CLI::ValidationError("--aspect", "expected 4:3 or square, got \"" + aspect + "\"");
    }
    if (options.audioLatencyMs < kMinLatencyMs || options.audioLatencyMs > kMaxLatencyMs) {
      throw CLI::ValidationError("--audio-latency", "expected 10 to 1000 milliseconds");
    }
    if (!options.part.empty() && !program.empty()) {
      throw CLI::ValidationError("--part", "runs the whole show; it does not go with --program");
    }
    if (!options.part.empty() && options.timeline) {
      throw CLI::ValidationError("--part",
                                 "does not go with --timeline, which runs the whole show");
    }
    for (const auto& s : shots) options.screenshots.push_back(ParseScreenshot(s));
    for (const auto& d : studyDumps) options.studyDumps.push_back(ParseStudyDump(d));
    if (options.study && options.headless) {
      throw CLI::ValidationError("--study", "is a window's view; headless runs take --study-dump");
    }
    if (!until.empty()) options.until = ParseTimeOption("--until", until);
    if (!clock.empty()) {
      options.clock = ParseTimeOfDay(clock);
      if (!options.clock)
        throw CLI::ValidationError("--clock", "expected HH:MM:SS, got \"" + clock + "\"");
    }
    if (!keys.empty()) {
      auto script = ParseKeyScript(keys);
      if (!script.error.empty()) throw CLI::ValidationError("--keys", script.error);
      options.keys = std::move(script.keys);
    }
    for (const auto& e : env) {
      auto setting = ParseEnvSetting(e);
      if (!setting) throw CLI::ValidationError("--env", "expected NAME=VALUE, got \"" + e + "\"");
      options.env.push_back(*setting);
    }
    if (!sync.empty()) {
      if (program.empty())
        throw CLI::ValidationError("--sync", "needs --program and an effect part");
      auto script = player::ParsePlayerScript(sync);
      if (!script.events) throw CLI::ValidationError("--sync", script.error);
      options.sync = std::move(*script.events);
    }
  } catch (const CLI::ParseError& e) {
    int status = app.exit(e);
    return status == 0 ? 0 : 2;
  }
  if (options.timeline) options.headless = true;
  options.program = program;
  options.aspect = aspect == "square" ? Aspect::kSquare : Aspect::kFourThree;
  options.showDir = showDir.empty() ? DefaultShowDir() : std::filesystem::path(showDir);
  if (options.showDir.empty()) {
    std::fprintf(stderr,
                 "kalvero: the working directory is gone, and there is no show beside the "
                 "program: give the show directory with --show-dir\n");
    return 1;
  }
  if (driveC.empty()) {
    DriveC fallback = DefaultDriveC();
    options.driveC = fallback.path;
    options.driveCPrivate = fallback.shared;
  } else {
    options.driveC = driveC;
  }
  return std::nullopt;
}

}  // namespace kalvero::host
