/*
 * Walks a stored picture's codes and counts them without building pixels. It stops at the first
 * fault, with streamBytes still 0, and does not look at what follows the last row.
 */
#include "tests/artwork/pictures/code_stream.h"

namespace kalvero::artwork::testing {

CodeStreamFacts ReadCodeStream(std::span<const std::uint8_t> stored) {
  CodeStreamFacts facts;
  std::size_t in = 0;
  for (int y = 0; y < 200; ++y) {
    int x = 0;
    while (x < 320) {
      if (in >= stored.size()) {
        facts.fault = "stream ends in row " + std::to_string(y);
        return facts;
      }
      const std::uint8_t code = stored[in++];
      if (code == 192) ++facts.singleCode192;
      if (code > 192) {
        ++facts.runs;
        ++in;
        // The low six bits are the run's length: 197 gives 5, 255 gives 63.
        x += code & 63;
        if (x > 320) {
          facts.fault = "run crosses the end of row " + std::to_string(y);
          return facts;
        }
      } else {
        ++facts.singles;
        ++x;
      }
    }
  }
  facts.streamBytes = in;
  return facts;
}

}  // namespace kalvero::artwork::testing
