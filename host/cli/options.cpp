#include "host/cli/options.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/cli/build_version.h"
#include "host/recording/recorder.h"
#include "host/text/time_text.h"

namespace kalvero::host {

namespace {

constexpr int kMinLatencyMs = 10;
constexpr int kMaxLatencyMs = 1000;

#ifndef KALVERO_INSTALLED_SHOW
#define KALVERO_INSTALLED_SHOW "../share/kalvero/show"
#endif

// The show built next to the program, else the one installed with it, else
// the working directory; `looked` gets the places that had no show.  Empty
// when there is none of them (the working directory was deleted).
std::filesystem::path DefaultShowDir(std::vector<std::filesystem::path>& looked) {
  std::error_code ec;
  auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  std::vector<std::filesystem::path> places;
  if (!ec) {
    places.push_back(self.parent_path().parent_path() / "show");
    places.push_back((self.parent_path() / KALVERO_INSTALLED_SHOW).lexically_normal());
  }
  std::error_code gone;
  auto here = std::filesystem::current_path(gone);
  if (!gone) places.push_back(here);
  for (const auto& place : places) {
    if (std::filesystem::is_regular_file(place / "KALVERO.EXE", ec)) {
      looked.clear();
      return place;
    }
    looked.push_back(place);
  }
  return gone ? std::filesystem::path() : here;
}

struct DriveC {
  std::filesystem::path path;
  bool shared = false;  // under the temporary folder
};

DriveC DefaultDriveC() {
  // A relative XDG_STATE_HOME is to be ignored, as the XDG rules say.
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state && *state == '/') return {std::filesystem::path(state) / "kalvero" / "drive-c"};
  if (const char* home = std::getenv("HOME"); home && *home) {
    return {std::filesystem::path(home) / ".local" / "state" / "kalvero" / "drive-c"};
  }
  std::error_code ec;
  std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
  if (ec) temp = "/tmp";
  return {temp / ("kalvero-" + std::to_string(::geteuid())) / "drive-c", true};
}

Screenshot ParseScreenshot(const std::string& text) {
  auto colon = text.find(':');
  if (colon == std::string::npos || colon + 1 == text.size()) {
    throw CLI::ValidationError("--screenshot", "expected T:FILE, got \"" + text + "\"");
  }
  auto time = ParseSeconds(std::string_view(text).substr(0, colon));
  if (!time) throw CLI::ValidationError("--screenshot", "bad time in \"" + text + "\"");
  return {*time, text.substr(colon + 1)};
}

StudyDumpRequest ParseStudyDump(const std::string& text) {
  auto colon = text.find(':');
  if (colon == std::string::npos || colon + 1 == text.size()) {
    throw CLI::ValidationError("--study-dump", "expected T:DIR, got \"" + text + "\"");
  }
  auto time = ParseSeconds(std::string_view(text).substr(0, colon));
  if (!time) throw CLI::ValidationError("--study-dump", "bad time in \"" + text + "\"");
  return {*time, text.substr(colon + 1)};
}

VirtualTime ParseTimeOption(const std::string& name, const std::string& text) {
  auto time = ParseSeconds(text);
  if (!time) throw CLI::ValidationError(name, "expected seconds, got \"" + text + "\"");
  return *time;
}

// Option descriptions wrapped to the columns left beside the names, so that
// --help fits 80 columns.
constexpr size_t kNameColumns = 28;
constexpr size_t kTextColumns = 80 - kNameColumns - 1;
std::string Wrapped(std::string_view text) {
  std::string out;
  size_t lineStart = 0;
  size_t at = 0;
  while (at < text.size()) {
    size_t space = text.find(' ', at);
    if (space == std::string_view::npos) space = text.size();
    std::string_view word = text.substr(at, space - at);
    if (out.size() > lineStart && out.size() - lineStart + 1 + word.size() > kTextColumns) {
      out += '\n';
      lineStart = out.size();
    } else if (out.size() > lineStart) {
      out += ' ';
    }
    out += word;
    at = space + 1;
  }
  return out;
}

// After the options: what the window takes, what a run writes, what it
// passes to the PC and how it ends.  help2man makes the man page's sections
// of the headed paragraphs.
constexpr const char* kFooter = R"(Window keys:
  Alt+Enter, F11     fullscreen on and off
  Alt+Pause          pause and resume the virtual PC
  F12                the study view: Space pauses (the same pause), Right
                     steps, Left seeks
  Ctrl+F5            save a screenshot, kalvero-NNNN.png in the current
                     directory
  Ctrl+Alt+F5        start and stop a recording of what is shown,
                     kalvero-NNNN.mkv in the current directory
  closing the window or Ctrl+C switches the PC off; the setup's menu takes
  the arrow keys, Enter and Escape

Files:
  KALVERO.CFG        the option file the setup writes, in the show
                     directory; on drive C when that cannot be written
  drive C            $XDG_STATE_HOME/kalvero/drive-c, else
                     ~/.local/state/kalvero/drive-c (--drive-c)
  show directory     the one installed with kalvero (--show-dir)
  --wav, --record and --screenshot write where they are told

Environment:
  ULTRASND, BLASTER  passed to the PC as they are set here, else as
                     240,3,3,5,5 and A220 I7 D1 H5 T6; --env sets these and
                     others
  XDG_STATE_HOME     where drive C is kept
  SDL_VIDEODRIVER, SDL_AUDIODRIVER, PULSE_LATENCY_MSEC
                     SDL's and the sound server's own

Exit status:
  0                  the run ended; with --program, the program's own exit
                     code
  1                  the run could not start, a file it was to write was not
                     written, standard output could not be written, the show's
                     loader ended with an error, or a headless run without
                     --until reached its limit of 15 minutes
  2                  a usage error
  128+N              ended by signal N (130 for Ctrl+C)
)";

}  // namespace

std::string VersionText() {
  return "kalvero " + std::string(BuildVersion()) + " (commit " + std::string(BuildCommit()) + ")";
}

namespace {

std::string UsageFailure(const CLI::App*, const CLI::Error& e) {
  return std::string("kalvero: ") + e.what() +
         "\nUsage: kalvero [OPTIONS]\nRun with --help for more information.\n";
}

}  // namespace

std::optional<int> ParseOptions(int argc, const char* const* argv, Options& options) {
  CLI::App app{"KALVERO, a demo by Quintavarelle, on a virtual PC.", "kalvero"};
  app.set_version_flag("--version", VersionText());
  app.failure_message(UsageFailure);
  app.get_formatter()->column_width(kNameColumns);
  app.footer(kFooter);

  std::string program, until, clock, keys, sync, aspect = "4:3", showDir, driveC;
  std::vector<std::string> shots, env, studyDumps;

  app.add_option("--program", program,
                 Wrapped("run one built-in program by file name or id (KALVERO.004, plasma, "
                         "testcard) instead of KALVERO.EXE; an effect part hears the sync bytes "
                         "the show's music would set, and ends when the show would end it"))
      ->type_name("NAME");
  app.add_option("--sync", sync,
                 Wrapped("with --program and an effect part: what the scripted player writes into "
                         "its block instead, as index=value@T (3=1@20,5=2@31.5)"))
      ->type_name("SCRIPT");
  app.add_flag("--headless", options.headless, Wrapped("no window and no sound device; not paced"));
  app.add_option("--until", until,
                 Wrapped("power off at virtual time T seconds; without it a headless run "
                         "that nothing ends stops at 15 minutes"))
      ->type_name("T");
  app.add_option("--screenshot", shots,
                 Wrapped("PNG of the picture shown at virtual time T (repeatable)"))
      ->type_name("T:FILE");
  app.add_option("--wav", options.wav, Wrapped("the sound card output as a WAV file"))
      ->type_name("FILE");
  app.add_option("--record", options.record,
                 Wrapped("video and sound of the run in one file (.mkv, .mp4 or .mov) "
                         "through ffmpeg: H.264 that looks lossless and plays about everywhere"))
      ->type_name("FILE");
  app.add_flag("--record-lossless", options.recordLossless,
               Wrapped("with --record: the exact RGB picture, for study, at several times the "
                       "size"));
  std::string recordSize;
  app.add_option("--record-size", recordSize,
                 Wrapped("with --record: 1600x1200 or a whole multiple, each pixel an exact "
                         "block at 4:3 (default 640x400, shown at 4:3)"))
      ->type_name("WxH");
  app.add_option("--digests", options.digests,
                 Wrapped("a digest of every frame shown, per program run, and of the --wav file"))
      ->type_name("FILE");
  app.add_option("--keys", keys,
                 Wrapped("scripted key presses KEY@T, comma-separated (Enter@3,Escape@9.5)"))
      ->type_name("SCRIPT");
  app.add_option("--clock", clock,
                 Wrapped("DOS time of day at power-on (default: local time in a window, "
                         "00:00:00 headless)"))
      ->type_name("HH:MM:SS");
  app.add_option("--env", env,
                 Wrapped("set a DOS environment variable; NAME= removes it (repeatable)"))
      ->type_name("NAME=VALUE");
  app.add_option("--show-dir", showDir, Wrapped("the show directory (the DOS current directory)"))
      ->type_name("DIR");
  app.add_option("--drive-c", driveC,
                 Wrapped("the host directory that is drive C (default "
                         "$XDG_STATE_HOME/kalvero/drive-c)"))
      ->type_name("DIR");
  app.add_option("--aspect", aspect, Wrapped("4:3 (as a VGA monitor shows it) or square pixels"))
      ->type_name("4:3|square");
  app.add_flag("--fullscreen", options.fullscreen,
               Wrapped("start in fullscreen (Alt+Enter, F11 toggle)"));
  app.add_option("--audio-latency", options.audioLatencyMs,
                 Wrapped("sound latency in milliseconds, 10 to 1000 (default 60)"))
      ->type_name("MS");
  app.add_flag("--no-sound", options.noSound, Wrapped("run silent"));
  app.add_option(
         "--part", options.part,
         Wrapped("the whole show from the start of one part (KALVERO.005 or emblem), the setup's "
                 "defaults taken; --until, --screenshot and --keys times count from the part's "
                 "start"))
      ->type_name("NAME");
  app.add_flag("--timeline", options.timeline,
               Wrapped("run the whole show headless with the setup's defaults and print when each "
                       "program, module, sync byte and scene begins"));
  app.add_flag(
      "--list", options.list,
      Wrapped("list the programs, their files, and what each part's music sets to end it"));
  app.add_flag("--study", options.study,
               Wrapped("open the study view beside the picture (F12 in any window run): the "
                       "panel, pause and step, memory views, seeks"));
  app.add_option("--study-dump", studyDumps,
                 Wrapped("write the study panel (panel.json), the four planes, all VGA memory "
                         "and the palette as PNGs into DIR at the first frame from virtual time "
                         "T (repeatable)"))
      ->type_name("T:DIR");
  app.add_option(
         "--extract", options.extractDir,
         Wrapped("write the show's pictures, height map, meshes and modules into DIR and stop"))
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
    if ((options.recordLossless || !recordSize.empty()) && options.record.empty()) {
      throw CLI::ValidationError(options.recordLossless ? "--record-lossless" : "--record-size",
                                 "goes with --record");
    }
    if (!recordSize.empty()) {
      auto size = ParseRecordSize(recordSize);
      if (!size) {
        throw CLI::ValidationError("--record-size",
                                   "expected 640x400, 1600x1200 or a whole "
                                   "multiple of it, got \"" +
                                       recordSize + "\"");
      }
      options.recordWidth = size->first;
      options.recordHeight = size->second;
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
  options.showDir =
      showDir.empty() ? DefaultShowDir(options.showDirsLooked) : std::filesystem::path(showDir);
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
