#include "host/session.h"

#include <cstdio>
#include <system_error>

#include "host/png_writer.h"
#include "host/testcard.h"
#include "platform/dos.h"
#include "platform/machine.h"

namespace kalvero::host {

namespace {

void Complain(const std::string& message) { std::fprintf(stderr, "kalvero: %s\n", message.c_str()); }

const ProgramInfo* FindProgram(const ProgramRegistry& registry, const std::string& name) {
  if (const ProgramInfo* p = registry.FindByFileName(name)) return p;
  return registry.FindById(name);
}

}  // namespace

int RunSession(const Options& options) {
  std::error_code ec;
  if (!std::filesystem::is_directory(options.showDir, ec)) {
    Complain("show directory " + options.showDir.string() + " does not exist");
    return 1;
  }
  std::filesystem::create_directories(options.driveC, ec);
  if (!std::filesystem::is_directory(options.driveC, ec)) {
    Complain("cannot create the drive C directory " + options.driveC.string());
    return 1;
  }

  ProgramRegistry registry;
  RegisterShowPrograms(registry);
  registry.Add({"testcard", "TESTCARD", &MakeTestCard});

  Machine pc;
  pc.dos().SetRoots(options.showDir, options.driveC);
  pc.dos().SetPrograms(&registry);
  pc.dos().SetEnvironment({"ULTRASND=240,3,3,5,5", "BLASTER=A220 I7 D1 H5 T6"});

  bool screenshotsOk = true;
  for (const auto& shot : options.screenshots) {
    pc.events().Schedule(shot.time, [&pc, &shot, &screenshotsOk](VirtualTime) {
      std::string error;
      if (!WritePng(pc.lastFrame(), shot.file, &error)) {
        Complain(error);
        screenshotsOk = false;
      }
    });
  }
  if (options.until) pc.PowerOffAt(*options.until);

  int status = 0;
  try {
    uint16_t error;
    if (options.program.empty()) {
      error = pc.dos().Exec("KALVERO.EXE", "");
    } else if (const ProgramInfo* info = FindProgram(registry, options.program)) {
      error = pc.dos().ExecProgram(*info, "");
    } else {
      Complain("no built-in program called " + options.program);
      return 2;
    }
    if (error) {
      Complain("cannot start the program: " + std::string(DosErrorText(error)));
      return 1;
    }
    status = pc.dos().ReturnCode() & 0xFF;
    if (options.until) pc.IdleUntil(*options.until);
  } catch (const PowerOff&) {
    status = 0;
  } catch (const MachineFault& fault) {
    Complain(std::string("the virtual PC crashed: ") + fault.what());
    return 1;
  }
  return screenshotsOk ? status : 1;
}

}  // namespace kalvero::host
