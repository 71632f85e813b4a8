#include "host/window/pacer.h"

namespace kalvero::host {

int64_t Pacer::SleepBefore(VirtualTime now, int64_t wallNow) {
  if (!started_) {
    started_ = true;
    wallAtZero_ = wallNow - now;
    return 0;
  }
  int64_t due = wallAtZero_ + now;
  if (due > wallNow) return due - wallNow > lead_ ? due - wallNow : 0;
  if (wallNow - due > maxLag_) {
    wallAtZero_ = wallNow - now;
    ++stalls_;
  }
  return 0;
}

}  // namespace kalvero::host
