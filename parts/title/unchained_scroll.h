#pragma once
#include <cstdint>

namespace kalvero {
class Machine;
}

namespace kalvero::runtime {
class Geometry;
class RandomGenerator;
}  // namespace kalvero::runtime

namespace kalvero::parts::title {

class UnchainedScroll {
 public:
  UnchainedScroll(Machine& pc, runtime::Geometry& geometry, runtime::RandomGenerator& random);
  void InitTunnelStars();
  void Run(uint16_t bufferASegment);
};

}  // namespace kalvero::parts::title
