#pragma once
#include <cstdint>
#include <vector>

#include "platform/clock.h"

namespace kalvero {
class Machine;
}

namespace kalvero::host {

// The keys typed into a run, with their virtual times, so that a seek's run
// again from power-on takes them at the same moments.
class TypedKeys {
 public:
  // Presses `bytes` on `pc` now, and keeps them.
  void Press(Machine& pc, std::vector<uint8_t> bytes);
  // A seek to `frame` on a new power-on: the keys typed before the frame
  // come again at their times; those at or after it were typed into a future
  // the seek leaves, and are forgotten.
  void Retype(Machine& pc, uint64_t frame);

 private:
  struct Key {
    VirtualTime time;
    std::vector<uint8_t> bytes;
  };
  std::vector<Key> keys_;
};

}  // namespace kalvero::host
