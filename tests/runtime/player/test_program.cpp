/*
 * Runs a test's lambda as the Main of a DOS program and supplies the host directories it works on.
 * RunAsProgram parks the body in a file-level pointer that Main calls through, so only one thread
 * may use it at a time. The program's output and the way it ended come back in one struct.
 */
#include "tests/runtime/player/test_program.h"

#include <stdlib.h>

#include <fstream>
#include <memory>
#include <stdexcept>

#include "platform/dos.h"
#include "platform/program.h"

namespace kalvero::testing {

TempDirs::TempDirs() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "kalvero-runtime-XXXXXX").string();
  // mkdtemp replaces the X's in place, so after this call pattern holds the new directory's name.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  root_ = pattern;
  show_ = root_ / "show";
  driveC_ = root_ / "c";
  std::filesystem::create_directories(show_);
  std::filesystem::create_directories(driveC_);
}

TempDirs::~TempDirs() {
  std::error_code ignored;
  // Entries can't be removed from a directory without write access, so it is restored first;
  // errors are dropped to keep the destructor from throwing.
  std::filesystem::permissions(show_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(root_, ignored);
}

void TempDirs::WriteShowFile(const std::string& name, const std::string& bytes) const {
  std::ofstream out(show_ / name, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

namespace {
std::function<void(Machine&)>* currentBody = nullptr;

class FunctionProgram : public Program {
 public:
  void Main(Machine& pc, std::string_view) override { (*currentBody)(pc); }
};
}  // namespace

ProgramOutcome RunAsProgram(Machine& pc, std::function<void(Machine&)> body) {
  currentBody = &body;
  ProgramInfo info{"runtime-test", "TEST.EXE", []() -> std::unique_ptr<Program> {
                     return std::make_unique<FunctionProgram>();
                   }};
  ProgramOutcome outcome;
  pc.dos().SetStdout([&outcome](std::string_view text) { outcome.output += text; });
  uint16_t error = pc.dos().ExecProgram(info, "");
  currentBody = nullptr;
  pc.dos().SetStdout(nullptr);
  // Thrown only once the body pointer and the output callback, which both refer to locals, are
  // reset.
  if (error) throw std::runtime_error("exec failed with DOS error " + std::to_string(error));
  outcome.exitCode = static_cast<uint8_t>(pc.dos().ReturnCode());
  outcome.runError = pc.dos().lastReport().runError;
  outcome.vectorsLeftHooked = pc.dos().lastReport().vectorsLeftHooked;
  return outcome;
}

}  // namespace kalvero::testing
