#include "host/interrupt_signal.h"

#include <csignal>

namespace kalvero::host {

namespace {
volatile std::sig_atomic_t caught = 0;

void OnSignal(int signal) {
  caught = signal;
}
}  // namespace

void CatchInterrupts() {
  struct sigaction action {};
  action.sa_handler = &OnSignal;
  action.sa_flags = SA_RESETHAND | SA_RESTART;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  // A dead ffmpeg is a failed write, not the end of us.
  std::signal(SIGPIPE, SIG_IGN);
}

int InterruptSignal() {
  return caught;
}

}  // namespace kalvero::host
