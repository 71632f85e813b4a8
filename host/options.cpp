#include "host/options.h"

#include <CLI/CLI.hpp>
#include <cmath>
#include <cstdlib>

namespace kalvero::host {

namespace {

VirtualTime SecondsToTime(double seconds) {
  return static_cast<VirtualTime>(std::llround(seconds * static_cast<double>(kSecond)));
}

std::filesystem::path DefaultShowDir() {
  // The show directory built next to the program.
  std::error_code ec;
  auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    auto built = self.parent_path().parent_path() / "show";
    if (std::filesystem::is_directory(built, ec)) return built;
  }
  return std::filesystem::current_path();
}

std::filesystem::path DefaultDriveC() {
  const char* state = std::getenv("XDG_STATE_HOME");
  std::filesystem::path base;
  if (state && *state) {
    base = state;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = std::filesystem::path(home) / ".local" / "state";
  } else {
    base = std::filesystem::temp_directory_path();
  }
  return base / "kalvero" / "drive-c";
}

}  // namespace

std::optional<int> ParseOptions(int argc, char** argv, Options& options) {
  CLI::App app{"KALVERO, a demo by Quintavarelle, on a virtual PC", "kalvero"};
  app.set_version_flag("--version", "kalvero 0.1.0");
  app.add_flag("--headless", options.headless, "no window and no sound device; not paced");
  app.add_option("--program", options.program,
                 "run one built-in program by its file name (KALVERO.004) or testcard");
  double until = -1;
  app.add_option("--until", until, "power off at virtual time T seconds")->check(CLI::NonNegativeNumber);
  std::vector<std::string> shots;
  app.add_option("--screenshot", shots, "PNG of the picture shown at virtual time T: T:FILE")
      ->type_name("T:FILE");
  std::string showDir, driveC;
  app.add_option("--show-dir", showDir, "the show directory (DOS current directory)");
  app.add_option("--drive-c", driveC, "the host directory that is drive C");
  std::string extractDir;
  app.add_option("--extract", extractDir,
                 "write the container's pictures, height map, meshes and modules into DIR and exit")
      ->type_name("DIR");
  try {
    app.parse(argc, argv);
    for (const auto& s : shots) {
      auto colon = s.find(':');
      if (colon == std::string::npos || colon == 0 || colon + 1 == s.size()) {
        throw CLI::ValidationError("--screenshot", "expected T:FILE, got " + s);
      }
      size_t used = 0;
      double t = -1;
      try {
        t = std::stod(s.substr(0, colon), &used);
      } catch (const std::exception&) {
        used = 0;
      }
      if (used != colon || t < 0) {
        throw CLI::ValidationError("--screenshot", "bad time in " + s);
      }
      options.screenshots.push_back({SecondsToTime(t), s.substr(colon + 1)});
    }
  } catch (const CLI::ParseError& e) {
    int status = app.exit(e);
    return status == 0 ? 0 : 2;
  }
  if (until >= 0) options.until = SecondsToTime(until);
  options.showDir = showDir.empty() ? DefaultShowDir() : std::filesystem::path(showDir);
  options.driveC = driveC.empty() ? DefaultDriveC() : std::filesystem::path(driveC);
  options.extractDir = extractDir;
  return std::nullopt;
}

}  // namespace kalvero::host
