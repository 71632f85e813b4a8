#include "host/session/run_progress.h"

#include <cstdio>

#include "host/session/run_terminal.h"
#include "platform/machine.h"

namespace kalvero::host {

Progress::Progress(Machine& pc, RunTerminal& terminal, std::optional<VirtualTime> length)
    : pc_(pc), terminal_(terminal), length_(length), wallStart_(Clock::now()) {}

void Progress::Update() {
  if (!terminal_.progress()) return;
  const auto now = Clock::now();
  if (now < next_) return;
  next_ = now + kEvery;
  const double wall = std::chrono::duration<double>(now - wallStart_).count();
  const double seconds = static_cast<double>(pc_.Now()) / kSecond;
  char text[96];
  int at = std::snprintf(text, sizeof text, "kalvero: %.1f s", seconds);
  if (length_) {
    at += std::snprintf(text + at, sizeof text - static_cast<size_t>(at), " of %.1f s",
                        static_cast<double>(*length_) / kSecond);
  }
  if (wall > 0) {
    std::snprintf(text + at, sizeof text - static_cast<size_t>(at), ", %.0fx real time",
                  seconds / wall);
  }
  terminal_.Progress(text);
}

}  // namespace kalvero::host
