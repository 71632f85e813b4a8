#pragma once
#include <cstdint>
#include <vector>

#include "container/layout.h"

namespace kalvero::container {

// A valid blob of the entry's format and exact size for a blob that nobody
// has registered yet: a silent module, a black flat picture, level ground,
// an unwarped mesh.  Not for the loader image, which the show writer makes.
std::vector<uint8_t> MakeStandIn(const BlobEntry& entry);

}  // namespace kalvero::container
