#include "loader/show_loader.h"

#include "loader/end_screen.h"
#include "loader/keyboard_hooks.h"
#include "loader/option_file.h"
#include "platform/dos.h"
#include "platform/machine.h"

namespace kalvero::loader {

namespace {
constexpr uint8_t kAccessReadWrite = 2;
constexpr uint8_t kSeekFromEnd = 2;

// The setup's exit codes, read as the whole completion value: a setup ended by
// Ctrl-C or a critical error has a termination type in the high byte and
// matches none of them.
constexpr uint16_t kRunDemo = 0;
constexpr uint16_t kRunDemoLooping = 1;
constexpr uint16_t kRunDemoFromDriveC = 2;
constexpr uint16_t kRunDemoLoopingFromDriveC = 3;
}  // namespace

void ShowLoader::Main(Machine& pc, std::string_view) {
  Dos& dos = pc.dos();
  Registers r;
  r.ax = 0x0F00;
  pc.Int(0x10, r);
  SavedVideoMode = r.al();

  // A setup that could not be started chose nothing: the completion value
  // DOS holds is an older program's, so the show must not start on it.
  if (const uint16_t failed = dos.Exec(kSetupFileName, "")) {
    SayCannotStart(pc, kSetupFileName, failed);
    ShowEndScreen(pc);
    return;
  }
  SetupResult = dos.ReturnCode();

  if (SetupResult == kRunDemo || SetupResult == kRunDemoLooping) {
    OptionFilePath = kOptionFileName;
  } else if (SetupResult == kRunDemoFromDriveC || SetupResult == kRunDemoLoopingFromDriveC) {
    OptionFilePath = kDriveCOptionFileName;
  } else {
    ShowEndScreen(pc);
    return;
  }

  if (!AppendShowSequence(pc)) return;
  RunPlayer(pc, SetupResult == kRunDemoLooping || SetupResult == kRunDemoLoopingFromDriveC);
  ShowEndScreen(pc);
}

bool ShowLoader::AppendShowSequence(Machine& pc) {
  Dos& dos = pc.dos();
  const auto opened = dos.Open(OptionFilePath, kAccessReadWrite);
  if (!opened.ok()) dos.RunError(opened.error);
  const uint16_t handle = opened.value;
  const auto end = dos.Seek(handle, 0, kSeekFromEnd);
  if (!end.ok()) dos.RunError(end.error);
  for (const std::string& line : ShowSequenceLines()) {
    if (!WriteOptionLine(dos, handle, line)) {
      ErrorExit(pc);
      return false;
    }
  }
  if (const uint16_t error = dos.Close(handle)) dos.RunError(error);
  return true;
}

void ShowLoader::RunPlayer(Machine& pc, bool loopMode) {
  const KeyboardHooks hooks(pc, StopFlag);
  StopFlag = 0;
  const std::string argument = "@" + OptionFilePath;
  // Escape seen by KeyboardHandler ends loop mode after the current run.  So
  // does a run that did not play the show (the player could not be started,
  // or it ended with an exit code other than 0): starting it again would only
  // fail again, as fast as the disk allows.
  do {
    if (const uint16_t failed = pc.dos().Exec(kPlayerFileName, argument)) {
      SayCannotStart(pc, kPlayerFileName, failed);
      break;
    }
  } while (loopMode && StopFlag == 0 && pc.dos().ReturnCode() == 0);
}

void ShowLoader::SayCannotStart(Machine& pc, std::string_view fileName, uint16_t error) {
  pc.dos().WriteStdout("KALVERO.EXE: cannot start " + std::string(fileName) + ": " +
                       pc.dos().ExecFailureText(error) + std::string(kLineEnd));
}

void ShowLoader::ErrorExit(Machine& pc) {
  Registers r;
  r.ax = SavedVideoMode;
  pc.Int(0x10, r);
  pc.dos().WriteStdout(std::string(kWriteErrorMessage) + std::string(kLineEnd));
}

std::unique_ptr<Program> MakeProgram() {
  return std::make_unique<ShowLoader>();
}

}  // namespace kalvero::loader
