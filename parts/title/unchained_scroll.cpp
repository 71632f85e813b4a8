#include "parts/title/unchained_scroll.h"

namespace kalvero::parts::title {

UnchainedScroll::UnchainedScroll(Machine&, runtime::Geometry&, runtime::RandomGenerator&) {}

void UnchainedScroll::InitTunnelStars() {}

void UnchainedScroll::Run(uint16_t) {}

}  // namespace kalvero::parts::title
