// The whole show headless, as `kalvero --headless --keys Enter@3` runs it with
// nothing looking at the picture: how many times faster than real time each
// part runs and what share of a real-time frame (1/70.086 s) one of its frames
// takes, medians of repeated runs in this process.  Pin it to one core:
//   taskset -c 3 build/default/bench/host/show_speed_bench [runs]
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/cli/options.h"
#include "host/session/session.h"
#include "host/session/show_programs.h"
#include "loader/option_file.h"
#include "platform/machine.h"
#include "platform/program.h"

namespace kalvero::host {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Timing {
  double wall = 0;      // seconds
  double virtualS = 0;  // seconds of the show
};

constexpr size_t kParts = loader::kShowOrder.size();
std::array<ProgramFactory, kParts> realParts{};
std::array<Timing, kParts> partTimes{};

// A part as the show runs it, timed from its start to its end however it ends.
template <size_t I>
class TimedPart : public Program {
 public:
  void Main(Machine& pc, std::string_view tail) override {
    struct Stopwatch {
      Machine& pc;
      Clock::time_point wallStart = Clock::now();
      VirtualTime virtualStart = pc.Now();
      ~Stopwatch() {
        partTimes[I].wall = std::chrono::duration<double>(Clock::now() - wallStart).count();
        partTimes[I].virtualS = static_cast<double>(pc.Now() - virtualStart) / kSecond;
      }
    } stopwatch{pc};
    realParts[I]()->Main(pc, tail);
  }
};

template <size_t I>
std::unique_ptr<Program> MakeTimed() {
  return std::make_unique<TimedPart<I>>();
}

template <size_t... I>
std::array<ProgramFactory, kParts> TimedFactories(std::index_sequence<I...>) {
  return {&MakeTimed<I>...};
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

int Run(int runs) {
  ProgramRegistry registry;
  RegisterShowPrograms(registry);
  std::vector<ProgramInfo> timed;
  const auto factories = TimedFactories(std::make_index_sequence<kParts>());
  std::array<std::string, kParts> names;
  for (size_t i = 0; i < kParts; ++i) {
    const std::string file(loader::kShowOrder[i].fileName);
    const ProgramInfo* part = registry.FindByFileName(file);
    if (!part) {
      std::fprintf(stderr, "%s is not built\n", file.c_str());
      return 1;
    }
    realParts[i] = part->make;
    names[i] = file + " " + part->id;
    ProgramInfo info = *part;
    info.make = factories[i];
    timed.push_back(info);
  }

  std::map<size_t, std::vector<double>> walls, virtuals;
  std::vector<double> wholeWalls;
  const fs::path work = fs::temp_directory_path() / ("kalvero-speed-" + std::to_string(getpid()));
  // The end screens go nowhere; the table goes to standard output at the end.
  const int out = dup(STDOUT_FILENO);
  std::fflush(stdout);
  std::freopen("/dev/null", "w", stdout);
  for (int r = 0; r < runs; ++r) {
    fs::remove_all(work);
    fs::create_directories(work);
    fs::copy(fs::path(KALVERO_BINARY_DIR) / "show", work / "show", fs::copy_options::recursive);
    const std::string show = (work / "show").string(), driveC = (work / "c").string();
    const char* argv[] = {"kalvero",      "--headless", "--show-dir", show.c_str(), "--drive-c",
                          driveC.c_str(), "--keys",     "Enter@3",    "--until",    "440"};
    Options options;
    if (ParseOptions(static_cast<int>(std::size(argv)), argv, options)) return 1;
    const auto start = Clock::now();
    if (RunSession(options, timed) != 0) return 1;
    wholeWalls.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    for (size_t i = 0; i < kParts; ++i) {
      walls[i].push_back(partTimes[i].wall);
      virtuals[i].push_back(partTimes[i].virtualS);
    }
  }
  fs::remove_all(work);
  std::fflush(stdout);
  dup2(out, STDOUT_FILENO);
  close(out);

  std::printf("%-24s %10s %9s %11s %14s\n", "part", "virtual_s", "wall_ms", "x_realtime",
              "frame_budget");
  for (size_t i = 0; i < kParts; ++i) {
    const double v = Median(virtuals[i]), w = Median(walls[i]);
    std::printf("%-24s %10.2f %9.1f %11.0f %13.2f%%\n", names[i].c_str(), v, 1000 * w, v / w,
                100 * w / v);
  }
  const double w = Median(wholeWalls);
  // The whole run: the setup before the parts and the end screen after them too.
  const double v = 440;
  std::printf("%-24s %10.2f %9.1f %11.0f %13.2f%%\n", "whole run (to 440 s)", v, 1000 * w, v / w,
              100 * w / v);
  return 0;
}

}  // namespace
}  // namespace kalvero::host

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  return kalvero::host::Run(runs);
}
