/*
 * Steps a 32-bit seed once per draw and scales it to the range by the high half of a 64-bit
 * product.
 */
#include "runtime/geometry/random.h"

#include "platform/machine.h"
#include "platform/registers.h"

namespace kalvero::runtime {

void RandomGenerator::Randomize() {
  Registers r;
  r.set_ah(0x2C);
  pc_.Int(0x21, r);
  seed = (uint32_t{r.cx} << 16) | r.dx;
}

uint16_t RandomGenerator::Random(uint16_t range) {
  seed = seed * 134775813u + 1u;
  return static_cast<uint16_t>((uint64_t{seed} * range) >> 32);
}

}  // namespace kalvero::runtime
