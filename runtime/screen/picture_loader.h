#pragma once
#include <cstdint>
#include <string_view>

namespace kalvero {
class Machine;
}

namespace kalvero::runtime {

// Takes stored pictures out of the data container, and the two screen helpers
// used around picture changes.  Keeps no state between calls.
class PictureLoader {
 public:
  explicit PictureLoader(Machine& pc) : pc_(pc) {}

  // Reads `length` bytes of `fileName` from offset high * 65536 + low, decodes
  // the picture into the 64000 bytes at destinationSegment:0000 and, with
  // setPalette, blanks entries 1..255 first and loads the picture's palette
  // afterwards.  A failing open, seek, read or close ends the program with its
  // DOS error as run-time error, a short read with 100.  A damaged stream
  // stops the decoder; a palette it never reached is not loaded.
  void LoadPicture(uint16_t destinationSegment, std::string_view fileName, bool setPalette,
                   uint16_t offsetHigh, uint16_t offsetLow, uint16_t length);
  // DAC entries 255 down to 1 to black; entry 0 is left alone.
  void BlankPalette();
  // All planes, the whole window zeroed, then entries 255..1 black with
  // interrupts masked.
  void ClearScreenBlank();

 private:
  Machine& pc_;
};

}  // namespace kalvero::runtime
