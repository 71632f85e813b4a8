#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"

namespace kalvero::host {

struct Screenshot {
  VirtualTime time = 0;
  std::filesystem::path file;
};

struct Options {
  bool headless = false;
  std::string program;  // empty: KALVERO.EXE
  std::optional<VirtualTime> until;
  std::vector<Screenshot> screenshots;
  std::filesystem::path showDir;
  std::filesystem::path driveC;
  std::filesystem::path extractDir;  // set: extract the container there instead of running
};

// Parses the command line; on --help, --version or an error returns the exit
// status to leave with (0 or 2) after printing what CLI11 prints.
std::optional<int> ParseOptions(int argc, char** argv, Options& options);

}  // namespace kalvero::host
