#include "host/session.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <system_error>

#include "host/interrupt_signal.h"
#include "host/live_session.h"
#include "host/png_writer.h"
#include "host/recorder.h"
#include "host/sound_timeline.h"
#include "host/testcard.h"
#include "host/text_screen.h"
#include "host/wav_writer.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/player/scripted_player.h"

namespace kalvero::host {

namespace {

constexpr const char* kShowProgram = "KALVERO.EXE";
constexpr int kEndScreenRows = 4;

void Complain(const std::string& message) { std::fprintf(stderr, "kalvero: %s\n", message.c_str()); }

const ProgramInfo* FindProgram(const ProgramRegistry& registry, const std::string& name) {
  if (const ProgramInfo* p = registry.FindByFileName(name)) return p;
  return registry.FindById(name);
}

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
      Complain("cannot write " + path.string() + ": there is no directory " + dir.string());
      return false;
    }
  }
  return true;
}

// The machine is switched off by now (or the program ended): the captures end.
struct Captures {
  WavWriter wav;
  std::unique_ptr<SoundTimeline> wavTimeline;
  Recorder recorder;
  bool failed = false;

  void Play(const SoundCard::Format& format, std::span<const int16_t> samples, VirtualTime now) {
    if (wavTimeline) wavTimeline->Play(format, samples, now);
    if (recorder.started()) recorder.sound().Play(format, samples, now);
  }

  void Finish(VirtualTime end) {
    if (wavTimeline) {
      if (!wavTimeline->Finish(end)) {
        Complain(wav.error());
        failed = true;
      }
      if (wavTimeline->changedFormat()) Complain("the sound changed its rate; the WAV keeps the first");
    }
    if (recorder.started()) {
      std::string error;
      if (!recorder.Finish(&error)) {
        Complain(error);
        failed = true;
      }
    }
  }
};

std::optional<VirtualTime> NextScriptedKey(const std::vector<ScriptedKey>& keys, VirtualTime after) {
  std::optional<VirtualTime> next;
  for (const auto& scripted : keys) {
    if (scripted.time > after && (!next || scripted.time < *next)) next = scripted.time;
  }
  return next;
}

}  // namespace

int RunSession(const Options& options, std::span<const ProgramInfo> extraPrograms) {
  // First what writes nothing: a failed check leaves no trace.
  std::error_code ec;
  if (!std::filesystem::is_directory(options.showDir, ec)) {
    Complain("the show directory " + options.showDir.string() + " does not exist");
    return 1;
  }
  if (!OutputDirectoriesExist(options)) return 1;
  std::string error;
  if (!options.record.empty() && !Recorder::Check(options.record, &error)) {
    Complain(error);
    return 1;
  }

  // The extra programs first: a test's stand-in answers to a show program's name.
  ProgramRegistry registry;
  for (const auto& extra : extraPrograms) registry.Add(extra);
  RegisterShowPrograms(registry);
  registry.Add({"testcard", "TESTCARD", &MakeTestCard});

  const ProgramInfo* program = nullptr;
  if (!options.program.empty()) {
    program = FindProgram(registry, options.program);
    if (!program) {
      Complain("there is no built-in program called " + options.program);
      return 2;
    }
  } else if (!std::filesystem::is_regular_file(options.showDir / kShowProgram, ec) ||
             !registry.FindByFileName(kShowProgram)) {
    Complain("the show is not built yet (no " + std::string(kShowProgram) + " in " +
             options.showDir.string() + "): showing the test card instead");
    program = registry.FindById("testcard");
  }

  std::filesystem::create_directories(options.driveC, ec);
  if (!std::filesystem::is_directory(options.driveC, ec)) {
    Complain("cannot create the drive C directory " + options.driveC.string() +
             (ec ? ": " + ec.message() : std::string()));
    return 1;
  }

  Machine::Config config;
  config.timeOfDay = options.clock ? *options.clock : options.headless ? 0 : LocalTimeOfDay();
  Machine pc(config);
  pc.dos().SetRoots(options.showDir, options.driveC);
  pc.dos().SetPrograms(&registry);
  pc.dos().SetEnvironment(BuildEnvironment(
      [](const std::string& name) -> std::optional<std::string> {
        const char* value = std::getenv(name.c_str());
        if (!value) return std::nullopt;
        return std::string(value);
      },
      options.env));

  Captures captures;
  if (!options.wav.empty()) {
    if (!captures.wav.Create(options.wav)) {
      Complain(captures.wav.error());
      return 1;
    }
    captures.wavTimeline = std::make_unique<SoundTimeline>(captures.wav);
  }
  if (!options.record.empty()) {
    if (!captures.recorder.Start(options.record, &error)) {
      Complain(error);
      return 1;
    }
    // Frame 0, the picture at power-on, after the machine's own scan-out at time 0.
    pc.events().Schedule(0, [&pc, &captures](VirtualTime) { captures.recorder.AddFrame(pc.lastFrame()); });
  }

  std::unique_ptr<LiveSession> live;
  if (!options.headless) {
    live = std::make_unique<LiveSession>(
        pc, LiveSession::Settings{options.aspect, options.fullscreen, !options.noSound,
                                  options.audioLatencyMs});
    if (!live->Open(&error)) {
      Complain(error + " (--headless runs without one)");
      return 1;
    }
  }

  pc.sound().SetListener([&](const SoundCard::Format& format, std::span<const int16_t> samples) {
    captures.Play(format, samples, pc.Now());
    if (live) live->Play(format, samples);
  });
  pc.AddFrameListener([&](const Frame& frame) {
    if (InterruptSignal()) pc.PowerOffNow();
    if (captures.recorder.started()) captures.recorder.AddFrame(frame);
    if (live) live->OnFrame(frame);
  });

  bool screenshotsOk = true;
  for (const auto& shot : options.screenshots) {
    pc.events().Schedule(shot.time, [&pc, &shot, &screenshotsOk](VirtualTime) {
      std::string message;
      if (!WritePng(pc.lastFrame(), shot.file, &message)) {
        Complain(message);
        screenshotsOk = false;
      }
    });
  }
  for (const auto& scripted : options.keys) {
    pc.ScheduleKeyBytes(scripted.time, MakeBytes(scripted.key));
    pc.ScheduleKeyBytes(scripted.time + kScriptedKeyHold, BreakBytes(scripted.key));
  }
  if (options.until) pc.PowerOffAt(*options.until);

  std::unique_ptr<player::ScriptedPlayer> scriptedPlayer;
  if (IsEffectPart(program ? program->fileName : options.program)) {
    player::PlayerScript script;
    if (options.sync) script.events = *options.sync;
    scriptedPlayer = std::make_unique<player::ScriptedPlayer>(pc, std::move(script));
  }

  int status = 0;
  std::string endText;
  try {
    uint16_t startError = scriptedPlayer ? scriptedPlayer->Install() : 0;
    if (!startError) {
      startError = program ? pc.dos().ExecProgram(*program, "") : pc.dos().Exec(kShowProgram, "");
    }
    if (startError) {
      Complain("cannot start the program: " + std::string(DosErrorText(startError)));
      status = 1;
    } else {
      status = pc.dos().ReturnCode() & 0xFF;
      if (scriptedPlayer) scriptedPlayer->Remove();
      // The loader's end screen: kept in the window, then left in the terminal.
      TextScreen endScreen = ReadTextScreen(pc, kEndScreenRows);
      bool textEnd = pc.vga().mode() <= 0x03 && !endScreen.Blank();
      if (textEnd) endText = RenderForTerminal(endScreen, isatty(STDOUT_FILENO));
      if (textEnd && live) {
        live->HoldPicture(NextScriptedKey(options.keys, pc.Now()));
      } else if (options.until) {
        pc.IdleUntil(*options.until);
      }
    }
  } catch (const PowerOff&) {
    // --until, a closed window or Ctrl+C: the run's own end.
  } catch (const MachineFault& fault) {
    Complain(std::string("the virtual PC crashed: ") + fault.what());
    status = 1;
  }
  captures.Finish(pc.Now());
  std::fwrite(endText.data(), 1, endText.size(), stdout);
  std::fflush(stdout);
  if (int signal = InterruptSignal()) return 128 + signal;
  if (!screenshotsOk || captures.failed) return 1;
  return status;
}

}  // namespace kalvero::host
