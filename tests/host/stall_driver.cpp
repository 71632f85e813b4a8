// Runs a command as its child and, each time the child stops itself
// (SIGSTOP), keeps it stopped for STALL_MS before it lets it go on: a
// desktop's hiccup of a known length at a moment the child chose.  Writes
// each stall's measured length in milliseconds to LOG, one a line, and exits
// with the child's status (128 + the signal that ended it).  --interrupt:
// the first stop is also a Ctrl+C (SIGINT), which the child finds on going
// on.
//   stall_driver STALL_MS LOG [--interrupt] COMMAND [ARGS...]
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>

namespace {

double Milliseconds(const timespec& from, const timespec& to) {
  return static_cast<double>(to.tv_sec - from.tv_sec) * 1e3 +
         static_cast<double>(to.tv_nsec - from.tv_nsec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  int command = 3;
  const bool interrupt = argc > command && std::strcmp(argv[command], "--interrupt") == 0;
  if (interrupt) ++command;
  if (argc <= command) {
    std::fprintf(stderr, "usage: stall_driver STALL_MS LOG [--interrupt] COMMAND [ARGS...]\n");
    return 2;
  }
  const long stallMs = std::strtol(argv[1], nullptr, 10);
  std::FILE* log = std::fopen(argv[2], "w");
  if (stallMs < 0 || !log) {
    std::fprintf(stderr, "stall_driver: bad stall or log\n");
    return 2;
  }
  const pid_t child = fork();
  if (child < 0) return 2;
  if (child == 0) {
    // Ends with the driver, whatever ends it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    execvp(argv[command], argv + command);
    std::perror(argv[command]);
    _exit(127);
  }
  bool interrupted = false;
  for (;;) {
    int status = 0;
    if (waitpid(child, &status, WUNTRACED) < 0) {
      if (errno == EINTR) continue;
      return 2;
    }
    if (WIFSTOPPED(status)) {
      timespec stopped{}, now{};
      clock_gettime(CLOCK_MONOTONIC, &stopped);
      timespec until = stopped;
      until.tv_nsec += (stallMs % 1000) * 1000000;
      until.tv_sec += stallMs / 1000 + until.tv_nsec / 1000000000;
      until.tv_nsec %= 1000000000;
      while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
      }
      if (interrupt && !std::exchange(interrupted, true)) kill(child, SIGINT);
      kill(child, SIGCONT);
      clock_gettime(CLOCK_MONOTONIC, &now);
      std::fprintf(log, "%.1f\n", Milliseconds(stopped, now));
      std::fflush(log);
      continue;
    }
    std::fclose(log);
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return 128 + WTERMSIG(status);
  }
}
