#include "host/window/typematic.h"

namespace kalvero::host {

void Typematic::Press(PcKey key, VirtualTime now) {
  held_ = key;
  next_ = now + kDelay;
}

void Typematic::Release(PcKey key) {
  if (held_ == key) held_.reset();
}

std::optional<PcKey> Typematic::Due(VirtualTime now) {
  if (!held_ || now < next_) return std::nullopt;
  next_ += kInterval;
  if (next_ <= now) next_ = now + kInterval;
  return held_;
}

}  // namespace kalvero::host
