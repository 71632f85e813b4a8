/*
 * Passes one DAC entry through the ports: the index goes out first, then three data accesses that
 * the DAC takes as red, green and blue in turn.
 */
#include "runtime/screen/dac.h"

#include "platform/machine.h"

namespace kalvero::runtime::dac {

void WriteEntry(Machine& pc, uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
  pc.Out(kWriteIndex, index);
  pc.Out(kData, red);
  pc.Out(kData, green);
  pc.Out(kData, blue);
}

Colour ReadEntry(Machine& pc, uint8_t index) {
  pc.Out(kReadIndex, index);
  Colour c;
  c.red = pc.In(kData);
  c.green = pc.In(kData);
  c.blue = pc.In(kData);
  return c;
}

}  // namespace kalvero::runtime::dac
