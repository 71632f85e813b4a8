#include "host/session/session.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <system_error>

#include "host/process/interrupt_signal.h"
#include "host/session/committed_timeline.h"
#include "host/session/frame_digests.h"
#include "host/session/live_session.h"
#include "host/session/run_files.h"
#include "host/session/run_progress.h"
#include "host/session/run_terminal.h"
#include "host/session/scratch_show.h"
#include "host/session/show_directory.h"
#include "host/session/show_guide.h"
#include "host/session/show_programs.h"
#include "host/session/show_timeline.h"
#include "host/session/testcard.h"
#include "host/study/study_dump.h"
#include "host/study/study_panel.h"
#include "host/text/text_screen.h"
#include "host/text/time_text.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/player/scripted_player.h"
#include "platform/vga.h"
#include "support/report.h"

namespace kalvero::host {

namespace {

constexpr const char* kShowProgram = "KALVERO.EXE";
constexpr int kEndScreenRows = 4;
constexpr VirtualTime kEndScreenInRecording = 3 * kSecond;
// When --part and --timeline take the setup's first choice, RUN DEMO with
// the settings it found: the menu is up and takes keys by then.
constexpr VirtualTime kSetupChoiceAt = 3 * kSecond;
// A headless run without --until ends here if nothing ends it before: about
// twice the whole show, so that a program waiting for what never comes does
// not keep a core busy (and a WAV growing) for ever.
constexpr VirtualTime kHeadlessRunLimit = 15 * 60 * kSecond;

VirtualTime LocalTimeOfDay() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return ((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * kSecond;
}

// Every file the run writes must have a directory to go into.
bool OutputDirectoriesExist(const Options& options) {
  std::vector<std::filesystem::path> outputs = {options.wav, options.record, options.digests};
  for (const auto& shot : options.screenshots) outputs.push_back(shot.file);
  for (const auto& path : outputs) {
    if (path.empty()) continue;
    std::error_code ec;
    auto dir = path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
    if (!std::filesystem::is_directory(dir, ec)) {
      Report("cannot write " + path.string() + ": there is no directory " + dir.string());
      return false;
    }
    if (std::filesystem::is_directory(path, ec)) {
      Report("cannot write " + path.string() + ": it is a directory");
      return false;
    }
  }
  return true;
}

// Standard output carries what was asked for (the list, the timeline, the
// end screen): a write that fails there is the run's failure.
bool WriteStandardOutput(std::string_view text) {
  errno = 0;
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  if (std::fflush(stdout) == 0 && written && !std::ferror(stdout)) return true;
  Report(std::string("cannot write to standard output") +
         (errno ? std::string(": ") + std::strerror(errno) : std::string()));
  return false;
}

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
    const bool exists = std::filesystem::exists(options.showDir, ec);
    Report("the show directory " + options.showDir.string() +
           (exists ? " is not a directory" : " does not exist"));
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

// An effect part ends its scenes on its sync bytes: a --sync script that
// sets none of them can never end it.  Said at once; a headless run with
// nothing else to end it is refused.
bool CheckSyncScript(const Options& options, const ProgramInfo* program) {
  if (!options.sync || !program || program->syncBytes.empty()) return true;
  for (const player::ScriptEvent& event : *options.sync) {
    if (event.target != player::ScriptEvent::Target::kSyncByte) continue;
    if (std::find(program->syncBytes.begin(), program->syncBytes.end(), event.index) !=
        program->syncBytes.end())
      return true;
  }
  const std::string said = "--sync sets none of the bytes " + program->fileName + " waits for (" +
                           SyncText(*program) + "), so nothing will end it";
  if (options.headless && !options.until) {
    Report(said + "; give one in --sync, or a length with --until");
    return false;
  }
  Report(said);
  return true;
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
    // The show's loader ends with 0; anything else is a run that failed (its
    // run-time error is said), not the usage error that 2 means here.
    if (!program && result.status != 0) result.status = 1;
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

// One power-on of the virtual PC and what watches it.
struct PowerOnRun {
  explicit PowerOnRun(const Machine::Config& config) : pc(config) {}

  Machine pc;
  StudyProbe probe;
  FrameDigests digests;
  ShowTimeline timeline;
  ChapterMarks chapters;
  Captures captures;
  std::optional<Screenshots> screenshots;
  std::optional<StudyDumps> dumps;
  std::optional<Progress> progress;
  bool capturesStarted = false;
  bool reachedLimit = false;
  std::vector<std::string> running;  // the programs started and not ended, innermost last
  // When the user's times start: power-on, or the cued part's start.
  std::optional<VirtualTime> watchOrigin;
};

// One run of kalvero: the programs, the show directory it runs in, the
// window, and as many power-ons as the study view's seeks ask for.
class Session {
 public:
  Session(const Options& options, std::span<const ProgramInfo> extraPrograms)
      : options_(options),
        run_(options),
        terminal_(stderr, options.headless && isatty(STDERR_FILENO)) {
    // The extra programs first: a test's stand-in answers to a show program's name.
    for (const auto& extra : extraPrograms) registry_.Add(extra);
    RegisterShowPrograms(registry_);
    registry_.Add({"testcard", "TESTCARD", &MakeTestCard});
  }

  int Run();

 private:
  // Each gives an exit status when the run cannot go on.
  std::optional<int> CueTheShow();
  std::optional<int> PrepareDirectories();
  std::optional<int> OpenWindow();
  // Nothing when a seek asks for the next power-on.
  std::optional<int> PowerOn();
  std::optional<int> StartAgainForSeek();

  void Watch(PowerOnRun& power);
  void LimitHeadlessRun(PowerOnRun& power);
  std::string WhatTheRunWaitedFor(const PowerOnRun& power) const;
  void StartWatching(PowerOnRun& power, VirtualTime origin);
  bool watching() const { return !cue_ || cue_->reached(); }

  const Options& options_;
  Options run_;  // the options as this run applies them
  ProgramRegistry registry_;
  ScratchShow scratch_;
  std::optional<PartCue> cue_;
  const ProgramInfo* program_ = nullptr;  // nullptr: the show's loader
  RunLock lock_;
  Machine::Config config_;
  std::unique_ptr<LiveSession> live_;
  // The files as the run finds them at power-on, for the study view's seeks.
  ScratchShow powerOnFiles_;
  std::unique_ptr<ScratchShow> seekFiles_;
  bool filesOk_ = true;  // what a run abandoned for a seek wrote
  RunTerminal terminal_;
};

int Session::Run() {
  if (!CheckBeforeWriting(options_)) return 1;
  ScratchShow::SweepAbandoned();
  if (options_.list) {
    return WriteStandardOutput(ProgramList(registry_)) ? 0 : 1;
  }
  if (auto status = CueTheShow()) return *status;
  if (auto status = PrepareDirectories()) return *status;
  config_.timeOfDay = run_.clock ? *run_.clock : run_.headless ? 0 : LocalTimeOfDay();
  if (auto status = OpenWindow()) return *status;

  SetReportInterlude([this] { terminal_.ClearProgress(); });
  struct InterludeEnd {
    ~InterludeEnd() { SetReportInterlude(nullptr); }
  } interludeEnd;
  // A seek runs the show again from power-on: each pass is one power-on.
  for (;;) {
    if (auto status = PowerOn()) return *status;
  }
}

// --part and --timeline: the whole show as a new user starts it, the
// setup's first choice taken, in a private copy of the show directory.
std::optional<int> Session::CueTheShow() {
  if (options_.part.empty() && !options_.timeline) return std::nullopt;
  if (!options_.part.empty()) {
    const ProgramInfo* part = FindShowPart(registry_, options_.part);
    if (!part) {
      Report("there is no part called " + options_.part + " (kalvero --list shows them)");
      return 2;
    }
    cue_.emplace(part->fileName);
    run_.keys.clear();
    run_.until.reset();
  }
  std::string error;
  if (!scratch_.Create(options_.showDir, &error)) {
    Report(error);
    return 1;
  }
  run_.showDir = scratch_.showDir();
  run_.driveC = scratch_.driveC();
  run_.driveCPrivate = false;
  run_.program.clear();
  run_.keys.push_back({*FindKeyByName("Enter"), kSetupChoiceAt});
  return std::nullopt;
}

// The program, the show's container, the environment, the show directory
// to ourselves and drive C.
std::optional<int> Session::PrepareDirectories() {
  auto program = ChooseProgram(registry_, run_);
  if (!program) return 2;
  program_ = *program;
  if (!CheckSyncScript(run_, program_)) return 2;
  if (!program_ &&
      !CheckShowContainer(run_.showDir / kShowProgram, *registry_.FindByFileName(kShowProgram))) {
    return 1;
  }
  const size_t environmentSize = Dos::EnvironmentSize(MasterEnvironment(run_));
  if (environmentSize > Dos::kMaxEnvironment) {
    Report("out of environment space: the DOS environment holds " +
           std::to_string(Dos::kMaxEnvironment) +
           " bytes, and the variables for it (ULTRASND and BLASTER as set here, and --env's) "
           "take " +
           std::to_string(environmentSize));
    return 2;
  }
  std::error_code ec;
  if (run_.driveCPrivate &&
      (!MakePrivateDirectory(run_.driveC.parent_path()) || !MakePrivateDirectory(run_.driveC))) {
    return 1;
  }
  std::filesystem::create_directories(run_.driveC, ec);
  if (!std::filesystem::is_directory(run_.driveC, ec)) {
    Report("cannot create the drive C directory " + run_.driveC.string() +
           (ec ? ": " + ec.message() : std::string()));
    return 1;
  }
  if (!lock_.Take({{run_.showDir, "the show directory"}, {run_.driveC, "drive C"}})) return 1;
  return std::nullopt;
}

std::optional<int> Session::OpenWindow() {
  if (run_.headless) return std::nullopt;
  live_ = std::make_unique<LiveSession>(LiveSession::Settings{
      run_.aspect, run_.fullscreen, !run_.noSound, run_.audioLatencyMs, run_.study});
  std::string error;
  if (!powerOnFiles_.CreateCopy(run_.showDir, run_.driveC, &error)) {
    Report(error);
    return 1;
  }
  if (!live_->Open(&error)) {
    Report(error + " (use --headless)");
    return 1;
  }
  return std::nullopt;
}

std::optional<int> Session::PowerOn() {
  PowerOnRun power(config_);
  Machine& pc = power.pc;
  SetUpMachine(pc, run_, registry_);
  pc.WatchStopRequest(StopRequest());
  if (live_) live_->Attach(pc, registry_);
  if (!run_.studyDumps.empty()) power.probe.Listen(pc, registry_);
  if (!run_.digests.empty()) power.digests.Listen(pc);
  if (run_.timeline) power.timeline.Listen(pc, registry_);
  if (!run_.record.empty()) power.chapters.Listen(pc, registry_);
  // What the programs print goes to standard error as lines: standard
  // output is the end screen's, or the timeline's.
  pc.dos().SetStdout([this](std::string_view text) { terminal_.DosOutput(text); });
  if (run_.headless && run_.keys.empty()) WarnOfSetupWaiting(pc, registry_);
  power.progress.emplace(pc, terminal_, RunLength(run_, program_));
  if (run_.headless && !options_.until) LimitHeadlessRun(power);
  if (!cue_) {
    StartWatching(power, 0);
    if (!power.capturesStarted) return 1;
  }
  Watch(power);

  RunResult result = RunProgram(pc, run_, program_, live_.get());
  if (live_ && !live_->SeekAsked()) live_->FinishSound();
  terminal_.Finish();
  if (power.reachedLimit) {
    Report("the run stopped at " + SecondsText(kHeadlessRunLimit) +
           " s, the limit of a headless run without --until: " + WhatTheRunWaitedFor(power) +
           "; --until sets a longer run");
    result.status = 1;
  }
  bool screenshotsOk = power.screenshots ? power.screenshots->Finish(pc) : run_.screenshots.empty();
  bool capturesOk = power.capturesStarted && power.captures.Finish(pc.Now());
  bool dumpsOk = power.dumps ? power.dumps->Finish(pc) : run_.studyDumps.empty();
  if (!run_.digests.empty() && !WriteDigests(run_, power.digests)) capturesOk = false;
  if (live_ && live_->SeekAsked() && !InterruptSignal()) {
    filesOk_ = filesOk_ && screenshotsOk && capturesOk && dumpsOk;
    return StartAgainForSeek();
  }
  if (cue_ && !cue_->reached() && !InterruptSignal()) {
    Report("the show ended at " + SecondsText(pc.Now() / kMillisecond * kMillisecond) +
           " s without starting " + cue_->fileName());
    result.status = 1;
  }
  const bool printed = WriteStandardOutput(run_.timeline ? power.timeline.Text() : result.endText);
  if (int signal = InterruptSignal()) return 128 + signal;
  if (!screenshotsOk || !capturesOk || !dumpsOk || !filesOk_ || !printed) return 1;
  return result.status;
}

// The files and pictures the run was making end with it; the run again
// starts from the files found at power-on, every input at its time.
std::optional<int> Session::StartAgainForSeek() {
  run_.record.clear();
  run_.wav.clear();
  run_.screenshots.clear();
  run_.studyDumps.clear();
  run_.digests.clear();
  cue_.reset();
  auto files = std::make_unique<ScratchShow>();
  std::string error;
  if (!files->CreateCopy(powerOnFiles_.showDir(), powerOnFiles_.driveC(), &error)) {
    Report(error);
    return 1;
  }
  run_.showDir = files->showDir();
  run_.driveC = files->driveC();
  seekFiles_ = std::move(files);
  return std::nullopt;
}

void Session::LimitHeadlessRun(PowerOnRun& power) {
  power.pc.AddMilestoneListener([&power](const Machine::Milestone& m) {
    if (m.kind == "start") power.running.push_back(m.text);
    if (m.kind == "end" && !power.running.empty()) power.running.pop_back();
  });
  power.pc.events().Schedule(kHeadlessRunLimit, [&power](VirtualTime) {
    power.reachedLimit = true;
    power.pc.PowerOffNow();
  });
}

std::string Session::WhatTheRunWaitedFor(const PowerOnRun& power) const {
  if (power.running.empty()) return "no program was running";
  const std::string& file = power.running.back();
  const ProgramInfo* program = registry_.FindByFileName(file);
  if (program && program->kind == ProgramKind::kEffectPart && !program->syncBytes.empty())
    return file + " was still waiting for its " + SyncText(*program);
  if (program && program->id == "setup") return file + " (the setup) was still waiting for a key";
  return file + " was still running";
}

void Session::StartWatching(PowerOnRun& power, VirtualTime origin) {
  power.watchOrigin = origin;
  power.capturesStarted = power.captures.Start(run_, power.pc, origin, &power.chapters);
  if (!power.capturesStarted) power.pc.PowerOffNow();
  power.screenshots.emplace(run_.screenshots, power.pc, origin);
  power.dumps.emplace(run_.studyDumps, power.pc, power.probe, origin);
}

// From the cued part's start (or power-on) the run is shown, heard and
// captured.
void Session::Watch(PowerOnRun& power) {
  Machine& pc = power.pc;
  if (cue_) {
    pc.AddMilestoneListener([this, &power](const Machine::Milestone& m) {
      if (!cue_->Reached(m)) return;
      std::vector<ScriptedKey> keys = options_.keys;
      for (auto& scripted : keys) scripted.time += m.time;
      ScheduleKeys(power.pc, keys);
      run_.keys.insert(run_.keys.end(), keys.begin(), keys.end());
      if (options_.until) {
        run_.until = m.time + *options_.until;
        power.pc.PowerOffAt(*run_.until);
      }
      StartWatching(power, m.time);
    });
  }
  pc.sound().SetListener(
      [this, &power](const SoundCard::Format& format, std::span<const int16_t> samples) {
        if (!watching()) return;
        power.captures.Play(format, samples, power.pc.Now());
        if (live_) live_->Play(format, samples);
      });
  pc.sound().SetFormatListener([this](const SoundCard::Format& format) {
    if (live_ && watching()) live_->CardFormat(format);
  });
  pc.AddFrameListener([this, &power](const Frame& frame) {
    if (InterruptSignal()) power.pc.PowerOffNow();
    power.progress->Update();
    if (!watching()) return;
    power.captures.AddFrame(frame);
    if (live_) live_->OnFrame(frame);
  });

  // Headless, only a screenshot's frame is looked at, unless something takes
  // every frame (the window, a recording, digests, study dumps).
  if (!live_ && run_.record.empty() && run_.digests.empty() && run_.studyDumps.empty()) {
    pc.SetPictureDemand([this, &power](uint64_t number, VirtualTime start) {
      if (run_.screenshots.empty()) return false;
      // Until the part it waits for starts, a screenshot's time is not known.
      if (!power.watchOrigin) return true;
      // A shot at a frame start may be taken just before or just after it.
      const VirtualTime next = Vga::FrameStart(static_cast<int64_t>(number) + 1);
      return std::any_of(run_.screenshots.begin(), run_.screenshots.end(),
                         [&](const Screenshot& s) {
                           const VirtualTime t = *power.watchOrigin + s.time;
                           return t >= start && t <= next;
                         });
    });
  }
}

}  // namespace

int RunSession(const Options& options, std::span<const ProgramInfo> extraPrograms) {
  return Session(options, extraPrograms).Run();
}

}  // namespace kalvero::host
