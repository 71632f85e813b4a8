// The private X and sound servers the window tests start
// (private_servers.sh), through private_servers_test.sh's cases.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace kalvero::testing {
namespace {

struct CaseRun {
  int status = -1;
  std::string output;
};

CaseRun RunCase(const std::string& name) {
  const std::string command = "timeout 120 '" KALVERO_SOURCE_DIR
                              "/tests/support/private_servers_test.sh' " +
                              name + " 2>&1";
  CaseRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  std::array<char, 4096> buffer;
  while (size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe))
    run.output.append(buffer.data(), n);
  const int raw = pclose(pipe);
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return run;
}

// The script's own way to say a server is not installed here.
constexpr int kNotInstalled = 77;

class PrivateServers : public ::testing::Test {
 protected:
  void Expect(const std::string& name) {
    const CaseRun run = RunCase(name);
    if (run.status == kNotInstalled) GTEST_SKIP() << "not installed: " << run.output;
    EXPECT_EQ(run.status, 0) << run.output;
  }
};

TEST_F(PrivateServers, DisplaysStartedAtOnceAreAllDifferentAndKeepOthersOut) {
  Expect("displays");
}

TEST_F(PrivateServers, ADisplayKeepsItsStateWhenItsLastClientLeaves) {
  Expect("state");
}

TEST_F(PrivateServers, WhatPlaysOnceTheRecordingStartsIsAllRecorded) {
  Expect("recording");
}

}  // namespace
}  // namespace kalvero::testing
