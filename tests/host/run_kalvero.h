#pragma once
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace kalvero::host::testing_support {

struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
};

inline std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::string Quoted(const std::string& arg) {
  std::string q = "'";
  // A single-quoted shell string cannot hold a quote, so each one closes the string, adds an
  // escaped quote and reopens it: it's becomes 'it'\''s'.
  for (char c : arg) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Runs a command (program and arguments, each quoted for the shell) in `cwd`
// with `env` prepended ("NAME=VALUE"), its output kept in `scratch`.
inline RunResult RunCommand(const std::vector<std::string>& argv, const std::filesystem::path& cwd,
                            const std::filesystem::path& scratch,
                            const std::vector<std::string>& env = {}) {
  std::string command = "cd " + Quoted(cwd.string()) + " && env";
  for (const auto& e : env) command += " " + Quoted(e);
  for (const auto& a : argv) command += " " + Quoted(a);
  // The shell opens these after the cd, but ReadText opens them from the test's own directory, so
  // a relative scratch would name two different places.
  command += " >" + Quoted((scratch / "out").string()) + " 2>" + Quoted((scratch / "err").string());
  int raw = std::system(command.c_str());
  RunResult result;
  // system() gives a wait status, not an exit code; -1 stands for a shell that did not exit
  // normally.
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  result.out = ReadText(scratch / "out");
  result.err = ReadText(scratch / "err");
  return result;
}

inline std::string FindInPath(const std::string& program) {
  return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0 ? program : "";
}

// `argv` on an X display of its own (tests/support/with_private_display.sh),
// ended after `seconds`: any number of these run side by side.
inline std::vector<std::string> OnPrivateDisplay(int seconds, std::vector<std::string> argv) {
  std::vector<std::string> command = {
      "timeout", std::to_string(seconds),
      (std::filesystem::path(KALVERO_SOURCE_DIR) / "tests/support/with_private_display.sh")
          .string()};
  command.insert(command.end(), argv.begin(), argv.end());
  return command;
}

// The first of the programs a window test drives the window with that is not
// installed, or "" when all are.
inline std::string MissingWindowTool() {
  for (const char* tool : {"Xvfb", "xauth", "xdotool", "import"}) {
    if (FindInPath(tool).empty()) return tool;
  }
  return "";
}

inline std::filesystem::path KalveroBinary() {
  return std::filesystem::path(KALVERO_BINARY_DIR) / "host" / "kalvero";
}

// A private copy of the built show directory, without the option file a run
// by hand may have left there, and kalvero run on it with the host's own
// defaults, whatever the caller's shell holds.
class ShowCopy {
 public:
  explicit ShowCopy(std::filesystem::path dir) : dir_(std::move(dir)) {
    std::filesystem::copy(std::filesystem::path(KALVERO_BINARY_DIR) / "show", dir_,
                          std::filesystem::copy_options::recursive);
    std::filesystem::remove(dir_ / "KALVERO.CFG");
  }
  const std::filesystem::path& dir() const { return dir_; }

  // In `cwd` (made if need be), its drive C below it.
  RunResult Kalvero(std::vector<std::string> args, const std::filesystem::path& cwd) const {
    std::filesystem::create_directories(cwd);
    args.insert(args.begin(), {KalveroBinary().string(), "--show-dir", dir_.string(), "--drive-c",
                               (cwd / "c").string()});
    return RunCommand(args, cwd, cwd, {"ULTRASND=", "BLASTER="});
  }

 private:
  std::filesystem::path dir_;
};

}  // namespace kalvero::host::testing_support
