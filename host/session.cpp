#include "host/session.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <system_error>

#include "container/layout.h"
#include "host/committed_timeline.h"
#include "host/interrupt_signal.h"
#include "host/live_session.h"
#include "host/recorder.h"
#include "host/run_terminal.h"
#include "host/scratch_show.h"
#include "host/show_guide.h"
#include "host/show_programs.h"
#include "host/show_timeline.h"
#include "host/sound_timeline.h"
#include "host/study_dump.h"
#include "host/study_panel.h"
#include "host/testcard.h"
#include "host/text_screen.h"
#include "host/time_text.h"
#include "host/wav_writer.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/player/scripted_player.h"
#include "support/png_file.h"
#include "support/report.h"

namespace kalvero::host {

namespace {

constexpr const char* kShowProgram = "KALVERO.EXE";
constexpr int kEndScreenRows = 4;
constexpr VirtualTime kEndScreenInRecording = 3 * kSecond;
// When --part and --timeline take the setup's first choice, RUN DEMO with
// the settings it found: the menu is up and takes keys by then.
constexpr VirtualTime kSetupChoiceAt = 3 * kSecond;

VirtualTime LocalTimeOfDay() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return ((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * kSecond;
}

// Every file the run writes must have a directory to go into.
bool OutputDirectoriesExist(const Options& options) {
  std::vector<std::filesystem::path> outputs = {options.wav, options.record};
  for (const auto& shot : options.screenshots) outputs.push_back(shot.file);
  for (const auto& path : outputs) {
    if (path.empty()) continue;
    std::error_code ec;
    auto dir = path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
    if (!std::filesystem::is_directory(dir, ec)) {
      Report("cannot write " + path.string() + ": there is no directory " + dir.string());
      return false;
    }
  }
  return true;
}

// The picture the monitor shows now.  Before the machine's first scan-out
// (nothing has moved the clock yet) the VGA is scanned out here.
Frame PictureNow(Machine& pc) {
  Frame frame = pc.lastFrame();
  if (frame.pixels.empty()) {
    pc.vga().ScanOut(frame);
    frame.time = pc.Now();
  }
  return frame;
}

// The files the run writes as it goes: the WAV and the recording, both from
// `origin` on (the start of the run, or of the part --part shows).
class Captures {
 public:
  bool Start(const Options& options, Machine& pc, VirtualTime origin) {
    origin_ = origin;
    if (!options.wav.empty()) {
      if (!wav_.Create(options.wav)) {
        Report(wav_.error());
        return false;
      }
      wavTimeline_ = std::make_unique<SoundTimeline>(wav_);
    }
    if (!options.record.empty()) {
      std::string error;
      RecordSettings settings;
      settings.lossless = options.recordLossless;
      settings.width = options.recordWidth;
      settings.height = options.recordHeight;
      if (!recorder_.Start(options.record, settings, &error, origin)) {
        Report(error);
        return false;
      }
      // Frame 0 at once: a run that ends at time 0 still has its picture.
      recorder_.AddFrame(PictureNow(pc));
    }
    return true;
  }

  void AddFrame(const Frame& frame) {
    if (recorder_.started()) recorder_.AddFrame(frame);
  }

  void Play(const SoundCard::Format& format, std::span<const int16_t> samples, VirtualTime now) {
    if (wavTimeline_) wavTimeline_->Play(format, samples, now - origin_);
    if (recorder_.started()) recorder_.Play(format, samples, now);
  }

  // False when a capture could not be completed (said on standard error).
  bool Finish(VirtualTime end) {
    bool ok = true;
    if (wavTimeline_) {
      // Where the sound ends: silence up to a late power-off is no sound.
      if (!wavTimeline_->FinishAtSoundEnd(end - origin_)) {
        Report(wav_.error());
        ok = false;
      }
      if (wav_.full()) {
        Report("the WAV reached the format's limit of 4 GiB at " +
               SecondsText(wav_.frames() * kSecond / wav_.rate()) +
               " s; the sound after that is not in it");
      }
      if (wavTimeline_->changedFormat()) {
        Report("the sound changed its rate; the WAV keeps the first");
      }
    }
    if (recorder_.started()) {
      std::string error;
      if (recorder_.Finish(&error)) {
        Report("recorded " + recorder_.Summary());
      } else {
        Report(error);
        ok = false;
      }
    }
    return ok;
  }

 private:
  VirtualTime origin_ = 0;
  WavWriter wav_;
  std::unique_ptr<SoundTimeline> wavTimeline_;
  Recorder recorder_;
};

// The --screenshot pictures, each taken when its time comes.  Those due at
// the very end (a run that ends at time 0, or --until at the same time) are
// taken after the program; those after the end cannot be.
class Screenshots {
 public:
  // Times count from `origin`.
  Screenshots(const std::vector<Screenshot>& shots, Machine& pc, VirtualTime origin = 0)
      : shots_(shots), taken_(shots.size()), origin_(origin) {
    for (size_t i = 0; i < shots_.size(); ++i) {
      pc.events().Schedule(origin_ + shots_[i].time, [this, i, &pc](VirtualTime) { Take(i, pc); });
    }
  }

  // False when a picture could not be written or the run ended before its time
  // (said on standard error).
  bool Finish(Machine& pc) {
    VirtualTime end = pc.Now() - origin_;
    for (size_t i = 0; i < shots_.size(); ++i) {
      if (taken_[i]) continue;
      if (shots_[i].time <= end) {
        Take(i, pc);
      } else {
        Report("no picture at " + SecondsText(shots_[i].time) + " s: the run ended at " +
               SecondsText(end / kMillisecond * kMillisecond) + " s");
        ok_ = false;
      }
    }
    return ok_;
  }

 private:
  void Take(size_t i, Machine& pc) {
    taken_[i] = true;
    const Frame picture = PictureNow(pc);
    std::string message;
    if (!png::WritePngFile(shots_[i].file, picture.width, picture.height, png::Colour::kRgb,
                           picture.ToRgb(), &message)) {
      Report(message);
      ok_ = false;
    }
  }

  const std::vector<Screenshot>& shots_;
  std::vector<bool> taken_;
  VirtualTime origin_;
  bool ok_ = true;
};

std::optional<VirtualTime> NextScriptedKey(const std::vector<ScriptedKey>& keys,
                                           VirtualTime after) {
  std::optional<VirtualTime> next;
  for (const auto& scripted : keys) {
    if (scripted.time > after && (!next || scripted.time < *next)) next = scripted.time;
  }
  return next;
}

// What can be checked without writing anything: a failed check leaves no trace.
bool CheckBeforeWriting(const Options& options) {
  std::error_code ec;
  if (!std::filesystem::is_directory(options.showDir, ec)) {
    Report("the show directory " + options.showDir.string() + " does not exist");
    return false;
  }
  if (!OutputDirectoriesExist(options)) return false;
  std::string error;
  if (!options.record.empty() && !Recorder::Check(options.record, &error)) {
    Report(error);
    return false;
  }
  return true;
}

// "KALVERO.EXE, KALVERO.001, ..., TESTCARD": the file names --program takes.
std::string ProgramNames(const ProgramRegistry& registry) {
  std::vector<std::string> names;
  for (const auto& program : registry.all()) {
    if (std::find(names.begin(), names.end(), program.fileName) == names.end()) {
      names.push_back(program.fileName);
    }
  }
  std::string text;
  for (const auto& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

// The program to start; nullptr means KALVERO.EXE from the show directory.
// Until the show is built, the test card stands in for it.
std::optional<const ProgramInfo*> ChooseProgram(const ProgramRegistry& registry,
                                                const Options& options) {
  if (!options.program.empty()) {
    const ProgramInfo* program = registry.Find(options.program);
    if (!program) {
      Report("there is no built-in program called " + options.program + "; there are " +
             ProgramNames(registry));
      return std::nullopt;
    }
    if (options.sync && program->kind != ProgramKind::kEffectPart) {
      Report("--sync is for the effect parts; " + options.program + " is not one");
      return std::nullopt;
    }
    return program;
  }
  std::error_code ec;
  // Anything by that name is meant as the show; CheckShowContainer says what
  // is wrong with it.
  const auto status = std::filesystem::symlink_status(options.showDir / kShowProgram, ec);
  if (std::filesystem::exists(status) && registry.FindByFileName(kShowProgram)) return nullptr;
  if (!options.showDirsLooked.empty()) {
    std::string places;
    for (size_t i = 0; i < options.showDirsLooked.size(); ++i) {
      places += (i == 0                                   ? ""
                 : i + 1 == options.showDirsLooked.size() ? " or "
                                                          : ", ") +
                options.showDirsLooked[i].string();
    }
    Report("cannot find the show: there is no " + std::string(kShowProgram) + " in " + places +
           "; showing the test card instead (--show-dir names the show's directory)");
  } else {
    Report("the show is not built yet (no " + std::string(kShowProgram) + " in " +
           options.showDir.string() + "): showing the test card instead");
  }
  return registry.FindById("testcard");
}

// KALVERO.EXE is the loader and the data container in one file: a file of
// any other size, or without the loader, is not the show's.
bool CheckShowContainer(const std::filesystem::path& file, const ProgramInfo& loader) {
  const std::string expected = std::to_string(container::kContainerSize);
  struct stat info {};
  if (::lstat(file.c_str(), &info) != 0) {
    Report("cannot read " + file.string() + ": " + std::strerror(errno));
    return false;
  }
  if (!S_ISREG(info.st_mode)) {
    const char* what = S_ISLNK(info.st_mode)   ? "a link"
                       : S_ISDIR(info.st_mode) ? "a directory"
                                               : "not a plain file";
    Report(file.string() + " is " + what + "; the show's container is a plain file of " + expected +
           " bytes");
    return false;
  }
  if (info.st_size != static_cast<off_t>(container::kContainerSize)) {
    Report(file.string() + " is " + std::to_string(info.st_size) +
           " bytes; the show's container is " + expected);
    return false;
  }
  std::ifstream in(file, std::ios::binary);
  std::vector<uint8_t> head(kProgramTagWindow);
  in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
  if (!in && !in.eof()) {
    Report("cannot read " + file.string());
    return false;
  }
  head.resize(static_cast<size_t>(in.gcount()));
  if (FindProgramTag(head) != loader.id) {
    Report(file.string() + " is not the show's container: it does not hold the show loader");
    return false;
  }
  return true;
}

// One run per show directory: two at once would both append the show
// sequence to its option file.  The lock goes with the process.
class ShowDirectoryLock {
 public:
  ShowDirectoryLock() = default;
  ~ShowDirectoryLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  ShowDirectoryLock(const ShowDirectoryLock&) = delete;
  ShowDirectoryLock& operator=(const ShowDirectoryLock&) = delete;

  // False when another run holds it.  A directory that cannot be locked at
  // all (a file system without locks) is run on unlocked.
  bool Take(const std::filesystem::path& dir) {
    fd_ = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) return true;
    return ::flock(fd_, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
  }

 private:
  int fd_ = -1;
};

// The fallback drive C lies in the temporary folder, which every user may
// write: a directory there is used only if it is ours, no link, and closed to
// everyone else.
bool MakePrivateDirectory(const std::filesystem::path& dir) {
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    Report("cannot create the drive C directory " + dir.string() + ": " + std::strerror(errno));
    return false;
  }
  struct stat info {};
  std::string why;
  if (::lstat(dir.c_str(), &info) != 0) {
    why = std::strerror(errno);
  } else if (S_ISLNK(info.st_mode)) {
    why = "it is a link";
  } else if (!S_ISDIR(info.st_mode)) {
    why = "it is not a directory";
  } else if (info.st_uid != ::geteuid()) {
    why = "it belongs to another user (uid " + std::to_string(info.st_uid) + ")";
  } else if ((info.st_mode & 077) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
    why = std::string("others may use it (mode ") + mode + ")";
  }
  if (why.empty()) return true;
  Report("refusing " + dir.string() + " as drive C: " + why +
         "; set HOME or XDG_STATE_HOME, or give --drive-c");
  return false;
}

std::vector<std::string> MasterEnvironment(const Options& options) {
  return BuildEnvironment(
      [](const std::string& name) -> std::optional<std::string> {
        const char* value = std::getenv(name.c_str());
        if (!value) return std::nullopt;
        return std::string(value);
      },
      options.env);
}

void ScheduleKeys(Machine& pc, const std::vector<ScriptedKey>& keys) {
  for (const auto& scripted : keys) {
    pc.ScheduleKeyBytes(scripted.time, MakeBytes(scripted.key));
    pc.ScheduleKeyBytes(scripted.time + kScriptedKeyHold, BreakBytes(scripted.key));
  }
}

void SetUpMachine(Machine& pc, const Options& options, const ProgramRegistry& registry) {
  pc.dos().SetRoots(options.showDir, options.driveC);
  pc.dos().SetPrograms(&registry);
  pc.dos().SetEnvironment(MasterEnvironment(options));
  ScheduleKeys(pc, options.keys);
  if (options.until) pc.PowerOffAt(*options.until);
}

struct RunResult {
  int status = 0;
  std::string endText;  // the end screen for the terminal
};

// Starts the program and sees the run to its end: the program's, --until's,
// the window's close or Ctrl+C.
RunResult RunProgram(Machine& pc, const Options& options, const ProgramInfo* program,
                     LiveSession* live) {
  RunResult result;
  // The effect parts find a scripted player instead of the music, which
  // sets their sync bytes when the show's music would, or as --sync says.
  std::unique_ptr<player::ScriptedPlayer> scriptedPlayer;
  if (program && program->kind == ProgramKind::kEffectPart) {
    player::PlayerScript script;
    if (options.sync) {
      script.events = *options.sync;
    } else if (auto fromShow =
                   PartSyncScript(ParseTimeline(CommittedTimelineText()), program->fileName)) {
      script.events = std::move(*fromShow);
    } else {
      Report(program->fileName +
             " is not on the show's timeline, so no sync byte will end it; "
             "give them with --sync, or a length with --until");
    }
    scriptedPlayer = std::make_unique<player::ScriptedPlayer>(pc, std::move(script));
  }
  try {
    uint16_t startError = scriptedPlayer ? scriptedPlayer->Install() : 0;
    // Started alone, a part that sets no mode finds the screen the show would
    // hand it: mode 13h, set through the BIOS so that its data area agrees.
    if (!startError && program && program->setsNoMode) {
      Registers mode13;
      mode13.ax = 0x0013;
      pc.Int(0x10, mode13);
    }
    if (!startError) {
      startError = program ? pc.dos().ExecProgram(*program, "") : pc.dos().Exec(kShowProgram, "");
    }
    if (startError) {
      const std::string name = program ? program->fileName : std::string(kShowProgram);
      Report("cannot start " + name + ": " + pc.dos().ExecFailureText(startError));
      result.status = 1;
      return result;
    }
    result.status = pc.dos().ReturnCode() & 0xFF;
    if (scriptedPlayer) scriptedPlayer->Remove();
    // The loader's end screen: kept in the window, then left in the terminal.
    TextScreen endScreen = ReadTextScreen(pc, kEndScreenRows);
    bool textEnd = pc.vga().mode() <= 0x03 && !endScreen.Blank();
    if (textEnd) result.endText = RenderForTerminal(endScreen, isatty(STDOUT_FILENO));
    if (textEnd && live) {
      live->HoldPicture(NextScriptedKey(options.keys, pc.Now()));
    } else if (options.until) {
      pc.IdleUntil(*options.until);
    } else if (textEnd && !options.record.empty()) {
      // A recording shows the end screen for a while, as the window would.
      pc.IdleUntil(pc.Now() + kEndScreenInRecording);
    }
  } catch (const PowerOff&) {
    // --until, a closed window or Ctrl+C: the run's own end.
  } catch (const MachineFault& fault) {
    Report(std::string("the virtual PC crashed: ") + fault.what());
    result.status = 1;
  }
  return result;
}

// --part: the show runs unseen and unheard from power-on until the part
// starts; from then on it is shown, heard, captured and timed as any run,
// every time the user gave counting from that moment.
class PartCue {
 public:
  explicit PartCue(std::string fileName) : fileName_(std::move(fileName)) {}

  bool reached() const { return reached_; }
  VirtualTime time() const { return time_; }
  const std::string& fileName() const { return fileName_; }

  // True on the milestone that starts the part, once.
  bool Reached(const Machine::Milestone& m) {
    if (reached_ || m.kind != "start" || m.text != fileName_) return false;
    reached_ = true;
    time_ = m.time;
    return true;
  }

 private:
  std::string fileName_;
  bool reached_ = false;
  VirtualTime time_ = 0;
};

// A headless run with no key to press leaves the setup's menu waiting for
// ever: say so once the menu is up, and how to give it one.
void WarnOfSetupWaiting(Machine& pc, const ProgramRegistry& registry) {
  const ProgramInfo* setup = registry.FindById("setup");
  if (!setup) return;
  auto running = std::make_shared<bool>(false);
  pc.AddMilestoneListener([&pc, running, file = setup->fileName](const Machine::Milestone& m) {
    if (m.text != file) return;
    if (m.kind == "end") *running = false;
    if (m.kind != "start") return;
    *running = true;
    pc.events().Schedule(m.time + kSetupChoiceAt, [running, file](VirtualTime) {
      if (!*running) return;
      Report("the setup (" + file +
             ") waits for a key, and nothing presses one in a headless "
             "run: give keys with --keys, such as --keys Enter@3 to take RUN DEMO");
    });
  });
}

// How long the run should last, when that is known: --until, or the
// committed timeline's length of the show or the part.
std::optional<VirtualTime> RunLength(const Options& run, const ProgramInfo* program) {
  if (run.until) return run.until;
  const std::vector<TimelineEntry> timeline = ParseTimeline(CommittedTimelineText());
  if (!program) return ProgramLength(timeline, kShowProgram);
  if (program->kind == ProgramKind::kEffectPart) return ProgramLength(timeline, program->fileName);
  return std::nullopt;
}

// The progress line of a headless run on a terminal: virtual time, the
// run's length and how many times faster than real time it goes, a few
// times a second of wall time.
class Progress {
 public:
  Progress(Machine& pc, RunTerminal& terminal, std::optional<VirtualTime> length)
      : pc_(pc), terminal_(terminal), length_(length), wallStart_(Clock::now()) {}

  void Update() {
    if (!terminal_.progress()) return;
    const auto now = Clock::now();
    if (now < next_) return;
    next_ = now + kEvery;
    const double wall = std::chrono::duration<double>(now - wallStart_).count();
    const double seconds = static_cast<double>(pc_.Now()) / kSecond;
    char text[96];
    int at = std::snprintf(text, sizeof text, "kalvero: %.1f s", seconds);
    if (length_) {
      at += std::snprintf(text + at, sizeof text - static_cast<size_t>(at), " of %.1f s",
                          static_cast<double>(*length_) / kSecond);
    }
    if (wall > 0) {
      std::snprintf(text + at, sizeof text - static_cast<size_t>(at), ", %.0fx real time",
                    seconds / wall);
    }
    terminal_.Progress(text);
  }

 private:
  using Clock = std::chrono::steady_clock;
  static constexpr auto kEvery = std::chrono::milliseconds(250);

  Machine& pc_;
  RunTerminal& terminal_;
  std::optional<VirtualTime> length_;
  Clock::time_point wallStart_;
  Clock::time_point next_ = wallStart_ + kEvery;
};

}  // namespace

int RunSession(const Options& options, std::span<const ProgramInfo> extraPrograms) {
  if (!CheckBeforeWriting(options)) return 1;

  // The extra programs first: a test's stand-in answers to a show program's name.
  ProgramRegistry registry;
  for (const auto& extra : extraPrograms) registry.Add(extra);
  RegisterShowPrograms(registry);
  registry.Add({"testcard", "TESTCARD", &MakeTestCard});
  if (options.list) {
    std::fputs(ProgramList(registry).c_str(), stdout);
    return 0;
  }

  // --part and --timeline: the whole show as a new user starts it, the
  // setup's first choice taken, in a private copy of the show directory.
  Options run = options;
  ScratchShow scratch;
  std::optional<PartCue> cue;
  if (!options.part.empty() || options.timeline) {
    if (!options.part.empty()) {
      const ProgramInfo* part = FindShowPart(registry, options.part);
      if (!part) {
        Report("there is no part called " + options.part + " (kalvero --list shows them)");
        return 2;
      }
      cue.emplace(part->fileName);
      run.keys.clear();
      run.until.reset();
    }
    std::string error;
    if (!scratch.Create(options.showDir, &error)) {
      Report(error);
      return 1;
    }
    run.showDir = scratch.showDir();
    run.driveC = scratch.driveC();
    run.driveCPrivate = false;
    run.program.clear();
    run.keys.push_back({*FindKeyByName("Enter"), kSetupChoiceAt});
  }

  auto program = ChooseProgram(registry, run);
  if (!program) return 2;
  if (!*program &&
      !CheckShowContainer(run.showDir / kShowProgram, *registry.FindByFileName(kShowProgram))) {
    return 1;
  }
  const size_t environmentSize = Dos::EnvironmentSize(MasterEnvironment(run));
  if (environmentSize > Dos::kMaxEnvironment) {
    Report("out of environment space: the DOS environment holds " +
           std::to_string(Dos::kMaxEnvironment) + " bytes, and the variables (--env) take " +
           std::to_string(environmentSize));
    return 2;
  }
  ShowDirectoryLock lock;
  if (!lock.Take(run.showDir)) {
    Report("another run is using the show directory " + run.showDir.string() +
           "; one run at a time");
    return 1;
  }

  std::error_code ec;
  if (run.driveCPrivate &&
      (!MakePrivateDirectory(run.driveC.parent_path()) || !MakePrivateDirectory(run.driveC))) {
    return 1;
  }
  std::filesystem::create_directories(run.driveC, ec);
  if (!std::filesystem::is_directory(run.driveC, ec)) {
    Report("cannot create the drive C directory " + run.driveC.string() +
           (ec ? ": " + ec.message() : std::string()));
    return 1;
  }

  Machine::Config config;
  config.timeOfDay = run.clock ? *run.clock : run.headless ? 0 : LocalTimeOfDay();

  std::unique_ptr<LiveSession> live;
  // The files as the run finds them at power-on, for the study view's seeks.
  ScratchShow powerOnFiles;
  std::unique_ptr<ScratchShow> seekFiles;
  if (!run.headless) {
    live = std::make_unique<LiveSession>(LiveSession::Settings{
        run.aspect, run.fullscreen, !run.noSound, run.audioLatencyMs, run.study});
    std::string error;
    if (!powerOnFiles.CreateCopy(run.showDir, run.driveC, &error)) {
      Report(error);
      return 1;
    }
    if (!live->Open(&error)) {
      Report(error + " (use --headless)");
      return 1;
    }
  }
  bool filesOk = true;  // what a run abandoned for a seek wrote
  RunTerminal terminal(stderr, run.headless && isatty(STDERR_FILENO));
  SetReportInterlude([&terminal] { terminal.ClearProgress(); });
  struct InterludeEnd {
    ~InterludeEnd() { SetReportInterlude(nullptr); }
  } interludeEnd;

  // A seek runs the show again from power-on: each pass is one power-on.
  for (;;) {
    Machine pc(config);
    SetUpMachine(pc, run, registry);
    pc.WatchStopRequest(StopRequest());
    if (live) live->Attach(pc, registry);
    StudyProbe probe;
    if (!run.studyDumps.empty()) probe.Listen(pc, registry);

    Captures captures;
    std::optional<Screenshots> screenshots;
    std::optional<StudyDumps> dumps;
    bool capturesStarted = false;
    auto startWatching = [&](VirtualTime origin) {
      capturesStarted = captures.Start(run, pc, origin);
      if (!capturesStarted) pc.PowerOffNow();
      screenshots.emplace(run.screenshots, pc, origin);
      dumps.emplace(run.studyDumps, pc, probe, origin);
    };
    ShowTimeline timeline;
    if (run.timeline) timeline.Listen(pc, registry);
    // What the programs print goes to standard error as lines: standard
    // output is the end screen's, or the timeline's.
    pc.dos().SetStdout([&terminal](std::string_view text) { terminal.DosOutput(text); });
    if (run.headless && run.keys.empty()) WarnOfSetupWaiting(pc, registry);
    Progress progress(pc, terminal, RunLength(run, *program));
    if (cue) {
      pc.AddMilestoneListener([&](const Machine::Milestone& m) {
        if (!cue->Reached(m)) return;
        std::vector<ScriptedKey> keys = options.keys;
        for (auto& scripted : keys) scripted.time += m.time;
        ScheduleKeys(pc, keys);
        run.keys.insert(run.keys.end(), keys.begin(), keys.end());
        if (options.until) {
          run.until = m.time + *options.until;
          pc.PowerOffAt(*run.until);
        }
        startWatching(m.time);
      });
    } else {
      startWatching(0);
      if (!capturesStarted) return 1;
    }
    auto watching = [&] { return !cue || cue->reached(); };

    pc.sound().SetListener([&](const SoundCard::Format& format, std::span<const int16_t> samples) {
      if (!watching()) return;
      captures.Play(format, samples, pc.Now());
      if (live) live->Play(format, samples);
    });
    pc.sound().SetFormatListener([&](const SoundCard::Format& format) {
      if (live && watching()) live->CardFormat(format);
    });
    pc.AddFrameListener([&](const Frame& frame) {
      if (InterruptSignal()) pc.PowerOffNow();
      progress.Update();
      if (!watching()) return;
      captures.AddFrame(frame);
      if (live) live->OnFrame(frame);
    });

    RunResult result = RunProgram(pc, run, *program, live.get());
    terminal.Finish();
    bool screenshotsOk = screenshots ? screenshots->Finish(pc) : run.screenshots.empty();
    bool capturesOk = capturesStarted && captures.Finish(pc.Now());
    bool dumpsOk = dumps ? dumps->Finish(pc) : run.studyDumps.empty();
    if (live && live->SeekAsked() && !InterruptSignal()) {
      // The files and pictures the run was making end with it; the run again
      // starts from the files found at power-on, every input at its time.
      filesOk = filesOk && screenshotsOk && capturesOk && dumpsOk;
      run.record.clear();
      run.wav.clear();
      run.screenshots.clear();
      run.studyDumps.clear();
      cue.reset();
      auto files = std::make_unique<ScratchShow>();
      std::string error;
      if (!files->CreateCopy(powerOnFiles.showDir(), powerOnFiles.driveC(), &error)) {
        Report(error);
        return 1;
      }
      run.showDir = files->showDir();
      run.driveC = files->driveC();
      seekFiles = std::move(files);
      continue;
    }
    if (cue && !cue->reached() && !InterruptSignal()) {
      Report("the show ended at " + SecondsText(pc.Now() / kMillisecond * kMillisecond) +
             " s without starting " + cue->fileName());
      result.status = 1;
    }
    if (run.timeline) {
      const std::string text = timeline.Text();
      std::fwrite(text.data(), 1, text.size(), stdout);
    } else {
      std::fwrite(result.endText.data(), 1, result.endText.size(), stdout);
    }
    std::fflush(stdout);
    if (int signal = InterruptSignal()) return 128 + signal;
    if (!screenshotsOk || !capturesOk || !dumpsOk || !filesOk) return 1;
    return result.status;
  }
}

}  // namespace kalvero::host
