#pragma once
#include <cstdint>
#include <span>
#include <string>

#include "container/layout.h"

namespace kalvero::container {

// What is wrong with `bytes` as the blob `entry` describes, or empty when it
// is a valid blob of its format and exactly its stored size.
std::string CheckBlob(const BlobEntry& entry, std::span<const uint8_t> bytes);

}  // namespace kalvero::container
