#include "host/process/interrupt_signal.h"

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <climits>
#include <cstring>

namespace kalvero::host {

namespace {
volatile std::sig_atomic_t caught = 0;

// Read by the signal handler, so nothing but fixed arrays and lock-free atomics.
struct Temporary {
  std::atomic<bool> used{false};
  char path[PATH_MAX] = {};
};
std::array<Temporary, kMaxTemporaries> temporaries;
std::array<std::atomic<pid_t>, kMaxTemporaries> children{};

void RemoveWhatIsHalfMade() {
  for (auto& child : children) {
    const pid_t pid = child.exchange(0);
    if (pid <= 0) continue;
    ::kill(pid, SIGKILL);
    // Once it is gone it writes no more into the files removed below.
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  for (auto& temporary : temporaries) {
    if (temporary.used.load()) ::unlink(temporary.path);
  }
}

void OnSignal(int signal) {
  if (caught == 0) {
    caught = signal;
    return;
  }
  const int saved = errno;
  RemoveWhatIsHalfMade();
  // The default action, as if we had never caught it: it comes once this
  // handler returns and the signal is unblocked.
  std::signal(signal, SIG_DFL);
  ::raise(signal);
  errno = saved;
}
}  // namespace

void CatchInterrupts() {
  struct sigaction action {};
  action.sa_handler = &OnSignal;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&action.sa_mask, signal);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
  // A dead ffmpeg is a failed write, not the end of us.
  std::signal(SIGPIPE, SIG_IGN);
}

int InterruptSignal() {
  return caught;
}

const volatile std::sig_atomic_t* StopRequest() {
  return &caught;
}

void AddTemporary(const std::string& path) {
  if (path.size() >= PATH_MAX) return;
  for (auto& temporary : temporaries) {
    if (temporary.used.load()) continue;
    std::memcpy(temporary.path, path.c_str(), path.size() + 1);
    temporary.used.store(true);
    return;
  }
}

void ForgetTemporary(const std::string& path) {
  for (auto& temporary : temporaries) {
    if (temporary.used.load() && path == temporary.path) temporary.used.store(false);
  }
}

void AddChild(pid_t pid) {
  for (auto& child : children) {
    pid_t none = 0;
    if (child.compare_exchange_strong(none, pid)) return;
  }
}

void ForgetChild(pid_t pid) {
  for (auto& child : children) {
    pid_t expected = pid;
    child.compare_exchange_strong(expected, 0);
  }
}

}  // namespace kalvero::host
