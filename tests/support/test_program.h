#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/machine.h"
#include "tests/support/temp_dir.h"

namespace kalvero::testing {

struct ProgramOutcome {
  uint8_t exitCode = 0;
  std::optional<uint16_t> runError;
  std::string output;
  std::vector<uint8_t> vectorsLeftHooked;
};

// Runs `body` as the Main of a DOS program on `pc`, so Halt, RunError and the
// exec's checks behave as they do for the show's programs.
ProgramOutcome RunAsProgram(Machine& pc, std::function<void(Machine&)> body);

}  // namespace kalvero::testing
