/*
 * Wraps a test's function in a Program and executes it through DOS, then collects output, exit
 * code and the exec's report.
 */
#include "tests/support/test_program.h"

#include <stdlib.h>

#include <fstream>
#include <memory>
#include <stdexcept>

#include "platform/dos.h"
#include "platform/program.h"

namespace kalvero::testing {

namespace {
// The factory lambda captures nothing, so the body travels through this pointer. It holds one body
// at a time: a nested RunAsProgram would replace it and leave it null.
std::function<void(Machine&)>* currentBody = nullptr;

class FunctionProgram : public Program {
 public:
  void Main(Machine& pc, std::string_view) override { (*currentBody)(pc); }
};
}  // namespace

ProgramOutcome RunAsProgram(Machine& pc, std::function<void(Machine&)> body) {
  // `body` is a parameter and lives until the exec has returned.
  currentBody = &body;
  ProgramInfo info{"runtime-test", "TEST.EXE", []() -> std::unique_ptr<Program> {
                     return std::make_unique<FunctionProgram>();
                   }};
  ProgramOutcome outcome;
  pc.dos().SetStdout([&outcome](std::string_view text) { outcome.output += text; });
  uint16_t error = pc.dos().ExecProgram(info, "");
  currentBody = nullptr;
  pc.dos().SetStdout(nullptr);
  // Thrown only after both callbacks are cleared, since they point at locals.
  if (error) throw std::runtime_error("exec failed with DOS error " + std::to_string(error));
  outcome.exitCode = static_cast<uint8_t>(pc.dos().ReturnCode());
  outcome.runError = pc.dos().lastReport().runError;
  outcome.vectorsLeftHooked = pc.dos().lastReport().vectorsLeftHooked;
  return outcome;
}

}  // namespace kalvero::testing
