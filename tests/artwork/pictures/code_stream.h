// Strict reading of a stored picture's code stream, for checking what the encoder wrote.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kalvero::artwork::testing {

struct CodeStreamFacts {
  std::string fault;              // empty when every row is well formed
  std::size_t streamBytes = 0;    // bytes before the marker
  std::size_t singleCode192 = 0;  // code bytes 192 (a pixel to us, a bad run to PCX)
  std::size_t runs = 0;
  std::size_t singles = 0;
};

// Walks the 200 rows; a run that crosses the end of its row is a fault.
CodeStreamFacts ReadCodeStream(std::span<const std::uint8_t> stored);

}  // namespace kalvero::artwork::testing
