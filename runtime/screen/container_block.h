#pragma once
#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/farptr.h"

namespace kalvero {
class Machine;
}

namespace kalvero::runtime {

// DOS access mode of the open: read/write, as every read of the container asks.
inline constexpr uint8_t kContainerAccessMode = 2;

// Reads `length` bytes of `fileName` (a length-prefixed string, so at most 255
// characters count) from the absolute `offset` into `destination`.  A failing
// open, seek, read or close ends the program with its DOS error as run-time
// error, a read that delivers fewer bytes with 100.
void ReadContainerBlock(Machine& pc, std::string_view fileName, uint32_t offset, FarPtr destination,
                        uint16_t length);
// The same, with the destination asked for after the open and the seek, for a
// reader that allocates its buffer at that point.
void ReadContainerBlock(Machine& pc, std::string_view fileName, uint32_t offset, uint16_t length,
                        const std::function<FarPtr()>& destination);

}  // namespace kalvero::runtime
