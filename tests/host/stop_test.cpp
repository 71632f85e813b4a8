// How a run of build/kalvero ends when it is asked to, or when nothing it
// starts can play: signals, loop mode with a player file that is no player,
// and what a second Ctrl+C leaves behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/host/end_screen_text.h"
#include "tests/host/run_kalvero.h"
#include "tests/host/wav_reader.h"
#include "tests/support/temp_dir.h"

namespace kalvero::host {
namespace {

namespace fs = std::filesystem;
using namespace testing_support;

// A run in the background, its output in `scratch`.
pid_t Spawn(const std::vector<std::string>& args, const fs::path& cwd, const fs::path& scratch) {
  std::vector<std::string> argv = {KalveroBinary().string()};
  argv.insert(argv.end(), args.begin(), args.end());
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(cwd.c_str()) != 0) _exit(126);
    const int out = open((scratch / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open((scratch / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
    dup2(err, 2);
    std::vector<char*> raw;
    for (auto& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);
    execv(raw[0], raw.data());
    _exit(127);
  }
  return pid;
}

// The raw wait status; a run still going after `seconds` is killed (a guard
// against a hang, not a measurement) and gives -1.
int WaitGuarded(pid_t pid, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return status;
}

// Waits until the run has written `file` (it has started), within a guard.
void AwaitFile(const fs::path& file) {
  for (int i = 0; i < 1000 && !fs::exists(file); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

class StopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(work_ = root_ / "work");
    fs::create_directories(scratch_ = root_ / "scratch");
    fs::create_directories(show_ = root_ / "show");
  }

  kalvero::testing::TempDir root_{"kalvero-stop"};
  fs::path work_, scratch_, show_;
};

// The player file is a part, which ends at once without a player: loop mode
// starts it once and ends at the end screen.
TEST_F(StopTest, LoopModeWithAPlayerFileThatEndsAtOnceReachesTheEndScreen) {
  fs::remove_all(show_);
  fs::copy(fs::path(KALVERO_BINARY_DIR) / "show", show_, fs::copy_options::recursive);
  fs::copy_file(show_ / "KALVERO.004", show_ / "KALVERO.DVT", fs::copy_options::overwrite_existing);
  const RunResult run = RunCommand(
      {"timeout", "120", KalveroBinary().string(), "--headless", "--show-dir", show_.string(),
       "--drive-c", (root_ / "c").string(), "--keys", "Down@3,Enter@3.5"},
      work_, scratch_);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_LT(run.out.size(), 10000u) << "no flood of messages";
  const std::string endScreen = EndScreenText();
  ASSERT_GE(run.out.size(), endScreen.size()) << run.out;
  EXPECT_EQ(run.out.substr(run.out.size() - endScreen.size()), endScreen);
}

// SIGINT, SIGTERM and SIGHUP each end a run that would go on for hours, with
// its WAV complete and the status 128 + the signal.
TEST_F(StopTest, EachStopSignalEndsTheRunAndKeepsItsFiles) {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    fs::remove(work_ / "run.wav");
    const pid_t pid =
        Spawn({"--headless", "--program", "testcard", "--show-dir", show_.string(), "--drive-c",
               (root_ / "c").string(), "--wav", "run.wav", "--until", "100000000"},
              work_, scratch_);
    AwaitFile(work_ / "run.wav");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    kill(pid, signal);
    const int status = WaitGuarded(pid, 60);
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 128 + signal);
    const auto wav = ReadWav(work_ / "run.wav");
    ASSERT_TRUE(wav.has_value());
    EXPECT_GT(wav->rate, 0);
  }
}

// A second Ctrl+C ends the run at once, and takes the unfinished files with it.
TEST_F(StopTest, ASecondInterruptDuringARecordingLeavesNoPartFiles) {
  if (FindInPath("ffmpeg").empty()) GTEST_SKIP() << "no ffmpeg";
  const pid_t pid = Spawn({"--headless", "--program", "testcard", "--show-dir", show_.string(),
                           "--drive-c", (root_ / "c").string(), "--record", "run.mkv"},
                          work_, scratch_);
  AwaitFile(work_ / "run.mkv.sound-part.wav");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  kill(pid, SIGINT);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  kill(pid, SIGINT);
  const int status = WaitGuarded(pid, 60);
  EXPECT_NE(status, -1) << "the run ended";
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(work_)) {
    const std::string name = entry.path().filename().string();
    if (name.find("run.mkv") != std::string::npos && name != "run.mkv") left.push_back(name);
  }
  EXPECT_TRUE(left.empty()) << left.front();
}

}  // namespace
}  // namespace kalvero::host
