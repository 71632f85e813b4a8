#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/machine.h"

namespace kalvero::testing {

// A show directory and a drive C of their own, removed afterwards.
class TempDirs {
 public:
  TempDirs();
  ~TempDirs();
  TempDirs(const TempDirs&) = delete;
  TempDirs& operator=(const TempDirs&) = delete;
  const std::filesystem::path& show() const { return show_; }
  const std::filesystem::path& driveC() const { return driveC_; }
  void WriteShowFile(const std::string& name, const std::string& bytes) const;

 private:
  std::filesystem::path root_, show_, driveC_;
};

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
