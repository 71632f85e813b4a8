/*
 * Swaps two DAC entries through local copies, because the first write destroys a's old colour;
 * equal indices leave the entry as it was.
 */
#include "runtime/screen/entry_swap.h"

#include "runtime/screen/dac.h"

namespace kalvero::runtime {

void EntrySwap::SwapDacEntries(uint8_t a, uint8_t b) {
  const dac::Colour colourA = dac::ReadEntry(pc_, a);
  const dac::Colour colourB = dac::ReadEntry(pc_, b);
  dac::WriteEntry(pc_, a, colourB.red, colourB.green, colourB.blue);
  dac::WriteEntry(pc_, b, colourA.red, colourA.green, colourA.blue);
}

}  // namespace kalvero::runtime
