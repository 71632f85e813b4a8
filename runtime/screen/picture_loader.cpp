/*
 * Brings a packed picture from the container to its destination and, on request, its palette to
 * the DAC. The block is read into a DOS heap buffer, copied out and decoded in a local array, and
 * only the decoded pixels are written to the destination. The palette is scaled, put back into the
 * heap buffer and handed to the BIOS from there.
 */
#include "runtime/screen/picture_loader.h"

#include <algorithm>
#include <vector>

#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/ports.h"
#include "runtime/screen/container_block.h"
#include "runtime/screen/dac.h"
#include "runtime/screen/picture_decoder.h"

namespace kalvero::runtime {

namespace {
constexpr uint16_t kMapMaskAllPlanes = ports::IndexData(ports::kMapMaskIndex, ports::kAllPlanes);
}  // namespace

void PictureLoader::LoadPicture(uint16_t destinationSegment, std::string_view fileName,
                                bool setPalette, uint16_t offsetHigh, uint16_t offsetLow,
                                uint16_t length) {
  Dos& dos = pc_.dos();
  // Open and seek first, then the read buffer of exactly the length asked for.
  FarPtr buffer;
  ReadContainerBlock(pc_, fileName, (uint32_t{offsetHigh} << 16) | offsetLow, length, [&] {
    // Rounded up to whole paragraphs in 32 bits, as 65535 + 15 does not fit in 16; a length of
    // 65535 takes 4096 paragraphs.
    const auto block = dos.Allocate(static_cast<uint16_t>((uint32_t{length} + 15) / 16));
    if (!block.ok()) dos.RunError(run_error::kHeapOverflow);
    buffer = {block.value, 0};
    return buffer;
  });

  // Done before the pixels change, so that a picture loaded to the screen is not seen in the old
  // colours. If its palette turns out to be cut off, entries 1..255 stay black.
  if (setPalette) BlankPalette();

  std::vector<uint8_t> bytes(length);
  pc_.memory().ReadBlock(buffer, bytes.data(), bytes.size());
  std::vector<uint8_t> picture(kPicturePixels);
  const DecodedPicture decoded =
      DecodePicture(bytes, std::span<uint8_t, kPicturePixels>(picture.data(), kPicturePixels));
  // Only what the decoder reached: the rest of the destination stays as it was.
  pc_.memory().WriteBlock({destinationSegment, 0}, picture.data(), decoded.pixels);

  // The marker byte is skipped unexamined; the palette follows it.
  const size_t paletteStart = decoded.streamBytes + 1;
  if (setPalette && decoded.complete() && paletteStart + kPicturePaletteBytes <= bytes.size()) {
    uint8_t* palette = bytes.data() + paletteStart;
    // The DAC takes 6-bit components: 255 becomes 63.
    for (size_t i = 0; i < kPicturePaletteBytes; ++i)
      palette[i] = static_cast<uint8_t>(palette[i] >> 2);
    const FarPtr table = buffer + static_cast<int>(paletteStart);
    pc_.memory().WriteBlock(table, palette, kPicturePaletteBytes);
    Registers r;
    r.ax = 0x1012;
    r.bx = 0;
    r.cx = 256;
    r.es = table.seg;
    r.dx = table.off;
    pc_.Int(0x10, r);
  }
  // Not earlier: the BIOS call reads the palette out of this block.
  dos.Free(buffer.seg);
}

void PictureLoader::BlankPalette() {
  for (int index = 255; index >= 1; --index) {
    dac::WriteEntry(pc_, static_cast<uint8_t>(index), 0, 0, 0);
  }
}

void PictureLoader::ClearScreenBlank() {
  pc_.Out16(ports::kSequencer, kMapMaskAllPlanes);
  pc_.memory().Fill({ports::kVgaSegment, 0}, 0, kPicturePixels);
  pc_.Cli();
  BlankPalette();
  pc_.Sti();
}

}  // namespace kalvero::runtime
