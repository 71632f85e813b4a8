#pragma once
#include <cstdint>

// Every I/O port, register index, bit and fixed memory segment of the PC that
// the virtual PC models and the programs touch, each with what it is for.
// Code outside this header names them from here, never by number.
namespace kalvero::ports {

// A 16-bit OUT to an index port writes the index (low byte) and then the data
// port just above it (high byte): the index/data pair as one word.
constexpr uint16_t IndexData(uint8_t index, uint8_t data) {
  return static_cast<uint16_t>(data << 8 | index);
}

// --- Interrupt controllers (8259A, master and slave) -----------------------------
inline constexpr uint16_t kPicCommand = 0x20;       // master: commands (EOI) and ICWs
inline constexpr uint16_t kPicMask = 0x21;          // master: interrupt mask, IRQ 0-7
inline constexpr uint16_t kSlavePicCommand = 0xA0;  // slave: commands
inline constexpr uint16_t kSlavePicMask = 0xA1;     // slave: interrupt mask, IRQ 8-15
inline constexpr uint8_t kEndOfInterrupt = 0x20;    // OCW2: non-specific EOI
inline constexpr uint8_t kOcw2CommandMask = 0xE0;   // OCW2 bits 5-7: the command
inline constexpr uint8_t kSpecificEoi = 0x60;       // OCW2: EOI of the level in bits 0-2
inline constexpr uint8_t kOcwLevelMask = 0x07;      // OCW2 bits 0-2: the level
inline constexpr uint8_t kIcw1 = 0x10;              // bit 4: an initialisation word
inline constexpr uint8_t kOcw3SelectMask = 0x18;    // bits 3-4 = 01b: an OCW3
inline constexpr uint8_t kOcw3 = 0x08;
inline constexpr uint8_t kOcw3ReadMask = 0x03;  // OCW3 bits 0-1: which register reads back
inline constexpr uint8_t kOcw3ReadIrr = 0x02;   //   the request register
inline constexpr uint8_t kOcw3ReadIsr = 0x03;   //   the in-service register

// --- Interval timer (8253/8254) --------------------------------------------------
inline constexpr uint16_t kPitChannel0 = 0x40;  // channel 0 count (IRQ 0), low then high byte
inline constexpr uint16_t kPitChannel1 = 0x41;  // channel 1 (memory refresh; not modelled)
inline constexpr uint16_t kPitChannel2 = 0x42;  // channel 2 (speaker; not modelled)
inline constexpr uint16_t kPitControl = 0x43;   // mode/command register
// Control word: channel 0, low byte then high byte, mode 3 (square wave), binary.
inline constexpr uint8_t kPitChannel0SquareWave = 0x36;
inline constexpr uint8_t kPitChannelMask = 0xC0;    // bits 6-7: the channel (11b: read-back)
inline constexpr uint8_t kPitRateGenerator = 0x04;  // bit 2 of the mode: modes 2, 3, 6, 7 repeat
inline constexpr uint8_t kPitBcd = 0x01;            // bit 0: BCD counting

// --- Keyboard controller (8042) --------------------------------------------------
inline constexpr uint16_t kKeyboardData = 0x60;        // the scan code of the last key event
inline constexpr uint16_t kKeyboardControl = 0x61;     // port B: bit 7 acknowledges the key
inline constexpr uint16_t kKeyboardStatus = 0x64;      // status register
inline constexpr uint8_t kKeyboardStatusIdle = 0x1C;   // 64h: unlocked, self-tested, command
inline constexpr uint8_t kOutputBufferFull = 0x01;     // 64h bit 0: a byte waits at 60h
inline constexpr uint8_t kKeyboardAcknowledge = 0x80;  // 61h bit 7, pulsed high then low
inline constexpr uint8_t kSpeakerBits = 0x03;  // 61h bits 0-1: PIT channel 2 gate, speaker data
inline constexpr uint8_t kKeyReleased = 0x80;  // set 1: release code = make | 80h
inline constexpr uint8_t kExtendedKeyPrefix = 0xE0;  // set 1: prefix of the grey keys

// --- VGA ports -------------------------------------------------------------------
inline constexpr uint16_t kVgaFirstPort = 0x3C0;  // 3C0h-3CFh: the VGA's own block
inline constexpr uint16_t kVgaLastPort = 0x3CF;
inline constexpr uint16_t kAttribute = 0x3C0;       // attribute controller: index, then data
inline constexpr uint16_t kAttributeRead = 0x3C1;   // attribute controller: data read
inline constexpr uint16_t kMiscOutput = 0x3C2;      // miscellaneous output, write
inline constexpr uint16_t kSequencer = 0x3C4;       // sequencer index
inline constexpr uint16_t kSequencerData = 0x3C5;   // sequencer data
inline constexpr uint16_t kPelMask = 0x3C6;         // DAC pel mask, ANDed with every pixel
inline constexpr uint16_t kDacReadIndex = 0x3C7;    // DAC read index (write); DAC state (read)
inline constexpr uint16_t kDacWriteIndex = 0x3C8;   // DAC write index
inline constexpr uint16_t kDacData = 0x3C9;         // DAC data: red, green, blue in turn
inline constexpr uint16_t kFeatureControl = 0x3CA;  // feature control, read
inline constexpr uint16_t kMiscOutputRead = 0x3CC;  // miscellaneous output, read
inline constexpr uint16_t kGraphics = 0x3CE;        // graphics controller index
inline constexpr uint16_t kGraphicsData = 0x3CF;    // graphics controller data
inline constexpr uint16_t kCrtc = 0x3D4;            // CRT controller index (colour)
inline constexpr uint16_t kCrtcData = 0x3D5;        // CRT controller data
inline constexpr uint16_t kInputStatus = 0x3DA;     // input status 1; a read resets 3C0h to index

// Input status 1 (3DAh).
inline constexpr uint8_t kDisplayDisabled = 0x01;  // bit 0: blanking (lines and frame)
inline constexpr uint8_t kVerticalRetrace = 0x08;  // bit 3: vertical retrace

// DAC state (read of 3C7h): which index port was written last.
inline constexpr uint8_t kDacStateWrite = 0x00;
inline constexpr uint8_t kDacStateRead = 0x03;
inline constexpr uint8_t kDacComponentMask = 0x3F;  // 6 bits of each component count

// Miscellaneous output (3C2h write, 3CCh read).
inline constexpr uint8_t kMiscColourPorts = 0x01;  // bit 0: CRTC at 3D4h (0: 3B4h)
inline constexpr uint8_t kMiscClockMask = 0x0C;    // bits 2-3: 25 or 28 MHz dot clock, or other
inline constexpr uint8_t kMiscClock28 = 0x04;
inline constexpr uint8_t kMiscSyncMask = 0xC0;  // bits 6-7: sync polarities, the line count
inline constexpr uint8_t kMiscSync400 = 0x40;   //   400 lines

// Sequencer indices and bits.
inline constexpr uint8_t kSeqReset = 0x00;             // synchronous reset
inline constexpr uint8_t kSeqResetSynchronous = 0x01;  //   halt, registers kept
inline constexpr uint8_t kSeqResetRunning = 0x03;      //   both resets off
inline constexpr uint8_t kSeqClockingMode = 0x01;      // clocking mode
inline constexpr uint8_t kEightDotClock = 0x01;        //   bit 0: 8-dot characters (0: 9 dots)
inline constexpr uint8_t kSeqUnmodelledClocking =
    0x38;                                       //   bits 3-5: half dot clock, shift 4, screen off
inline constexpr uint8_t kMapMaskIndex = 0x02;  // map mask: planes a write reaches
inline constexpr uint8_t kAllPlanes = 0x0F;     //   all four planes
inline constexpr uint8_t kSeqCharacterMap = 0x03;      // character map select (fonts)
inline constexpr uint8_t kSeqMemoryMode = 0x04;        // memory mode
inline constexpr uint8_t kOddEvenOff = 0x04;           //   bit 2: odd/even addressing off
inline constexpr uint8_t kChain4 = 0x08;               //   bit 3: chain-4 addressing
inline constexpr uint8_t kMemoryModeUnchained = 0x06;  //   chain-4 and odd/even off, 256 KiB
inline constexpr int kSeqRegisters = 8;

// Graphics controller indices and bits.
inline constexpr uint8_t kGcSetReset = 0x00;        // bits 0-3: a byte of ones or zeros per plane
inline constexpr uint8_t kGcEnableSetReset = 0x01;  // bits 0-3: planes write mode 0 gives set/reset
inline constexpr uint8_t kGcColourCompare = 0x02;   // bits 0-3: the colour read mode 1 looks for
inline constexpr uint8_t kGcDataRotate = 0x03;      // data rotate and function select
inline constexpr uint8_t kRotateCountMask = 0x07;   //   bits 0-2: CPU data rotated right
inline constexpr uint8_t kFunctionMask = 0x18;      //   bits 3-4: combined with the latch by
inline constexpr uint8_t kFunctionAnd = 0x08;       //     AND
inline constexpr uint8_t kFunctionOr = 0x10;        //     OR
inline constexpr uint8_t kFunctionXor = 0x18;       //     XOR (00b: replace)
inline constexpr uint8_t kGcReadMapSelect = 0x04;   // bits 0-1: the plane CPU reads return
inline constexpr uint8_t kGcMode = 0x05;            // graphics mode
inline constexpr uint8_t kWriteModeMask = 0x03;     //   bits 0-1: write mode 0-3
inline constexpr uint8_t kReadMode1 = 0x08;         //   bit 3: reads compare colours
inline constexpr uint8_t kGcOddEven = 0x10;         //   bit 4: host odd/even addressing
inline constexpr uint8_t kGcShiftInterleave = 0x20;  //   bit 5: CGA-style 4-colour shifting
inline constexpr uint8_t kGcShift256 = 0x40;         //   bit 6: 256-colour shifting
inline constexpr uint8_t kGcMisc = 0x06;             // miscellaneous
inline constexpr uint8_t kGcGraphics = 0x01;         //   bit 0: graphics (no character generator)
inline constexpr uint8_t kGcChainOddEven = 0x02;     //   bit 1: address bit 0 picks the plane pair
inline constexpr uint8_t kMemoryMapMask = 0x0C;      //   bits 2-3: where the window lies
inline constexpr uint8_t kMemoryMapB000 = 0x08;      //     B000h or B800h from this value on
inline constexpr uint8_t kGcColourDontCare = 0x07;   // bits 0-3: planes read mode 1 compares
inline constexpr uint8_t kGcBitMask = 0x08;  // bits a write takes from the data, not the latch
inline constexpr int kGcRegisters = 9;

// CRT controller indices and bits.
inline constexpr uint8_t kCrtcOverflow = 0x07;
inline constexpr uint8_t kOverflowLineCompareBit =
    0x10;  // bit 4: line compare bit 8; writable when protected
inline constexpr uint8_t kCrtcPresetRowScan = 0x08;  // preset row scan and byte panning
inline constexpr uint8_t kCrtcMaxScanLine = 0x09;
inline constexpr uint8_t kRowScanLinesMask = 0x1F;       // bits 0-4: scan lines a row - 1
inline constexpr uint8_t kVerticalBlankBit9 = 0x20;      // bit 5: start vertical blanking bit 9
inline constexpr uint8_t kMaxScanLineCompareBit = 0x40;  // bit 6: line compare bit 9
inline constexpr uint8_t kScanDoubling = 0x80;           // bit 7: each line twice
inline constexpr uint8_t kCrtcCursorStart = 0x0A;
inline constexpr uint8_t kCursorOff = 0x20;       //   bit 5: no cursor
inline constexpr uint8_t kCursorLineMask = 0x1F;  //   bits 0-4: the first (0Ah) or last (0Bh) line
inline constexpr uint8_t kCrtcCursorEnd = 0x0B;
inline constexpr uint8_t kCursorSkewMask = 0x60;  //   bits 5-6: cursor skew
inline constexpr uint8_t kCrtcStartHigh = 0x0C;   // start address, high byte
inline constexpr uint8_t kCrtcStartLow = 0x0D;    // start address, low byte
inline constexpr uint8_t kCrtcCursorHigh = 0x0E;  // cursor location, high byte
inline constexpr uint8_t kCrtcCursorLow = 0x0F;   // cursor location, low byte
inline constexpr uint8_t kCrtcVerticalRetraceStart = 0x10;
inline constexpr uint8_t kCrtcVerticalRetraceEnd = 0x11;
inline constexpr uint8_t kCrtcProtect = 0x80;  // bit 7: registers 00h-07h write-protected
inline constexpr uint8_t kCrtcVerticalDisplayEnd = 0x12;
inline constexpr uint8_t kCrtcOffset = 0x13;  // row stride in memory, in words
inline constexpr uint8_t kCrtcUnderline = 0x14;
inline constexpr uint8_t kCountByFour = 0x20;  // 14h bit 5: the address counts every fourth clock
inline constexpr uint8_t kDoublewordMode = 0x40;  // 14h bit 6: addresses x 4
inline constexpr uint8_t kCrtcVerticalBlankStart = 0x15;
inline constexpr uint8_t kCrtcVerticalBlankEnd = 0x16;
inline constexpr uint8_t kCrtcModeControl = 0x17;
inline constexpr uint8_t kNoCompatAddressing =
    0x03;  // 17h bits 0-1: clear for CGA/Hercules row addressing
inline constexpr uint8_t kLineCountByTwo =
    0x04;  // 17h bit 2: the line counter counts every second line
inline constexpr uint8_t kCountByTwo = 0x08;  // 17h bit 3: the address counts every second clock
inline constexpr uint8_t kByteMode = 0x40;    // 17h bit 6: byte (not word) addressing
inline constexpr uint8_t kSyncEnable = 0x80;  // 17h bit 7: clear stops the sync pulses
inline constexpr uint8_t kCrtcLineCompare = 0x18;  // line compare bits 0-7
inline constexpr int kCrtcRegisters = 25;          // 00h-18h

// Attribute controller indices and bits.
inline constexpr uint8_t kAttrIndexMask = 0x1F;         // bits 0-4 of the index byte
inline constexpr uint8_t kPaletteAddressSource = 0x20;  // index bit 5: 1 = picture shown
inline constexpr uint8_t kAttrModeControl = 0x10;
inline constexpr uint8_t kAttrGraphics = 0x01;       // bit 0: graphics, not text
inline constexpr uint8_t kAttrLineGraphics = 0x04;   // bit 2: C0h-DFh fill the ninth column
inline constexpr uint8_t kAttrMonochrome = 0x02;     // bit 1: monochrome emulation
inline constexpr uint8_t kAttrBlink = 0x08;          // bit 3: attribute bit 7 blinks
inline constexpr uint8_t kAttrPanBelowSplit = 0x20;  // bit 5: no panning below the line compare
inline constexpr uint8_t kAttr256Colour = 0x40;      // bit 6: 8-bit pixels
inline constexpr uint8_t kAttrPaletteBits54 = 0x80;  // bit 7: DAC index bits 4-5 from colour select
inline constexpr uint8_t kAttrPaletteEntries = 0x10;  // registers 00h-0Fh: the 16-colour palette
inline constexpr uint8_t kAttrColourPlaneEnable = 0x12;
inline constexpr uint8_t kAttrOverscan = 0x11;     // border colour
inline constexpr uint8_t kAttrPanning = 0x13;      // horizontal pel panning
inline constexpr uint8_t kPanningMask = 0x0F;      //   bits 0-3: half pixels in 256 colours
inline constexpr uint8_t kTextPanningNone = 0x08;  //   in 9-dot text: no shift
inline constexpr uint8_t kAttrColourSelect = 0x14;
inline constexpr uint8_t kColourSelectHigh = 0x0C;  //   bits 2-3 become DAC index bits 6-7
inline constexpr uint8_t kAttrPaletteMask = 0x3F;   // palette registers 00h-0Fh: 6 bits
inline constexpr int kAttrRegisters = 21;
// The panning index with the palette address source kept on, as written to 3C0h.
inline constexpr uint8_t kPanningIndexShown = kAttrPanning | kPaletteAddressSource;

// --- Memory --------------------------------------------------------------------
inline constexpr uint16_t kBiosDataSegment = 0x0040;  // BIOS data area
inline constexpr uint16_t kVgaSegment = 0xA000;       // the VGA's 64 KiB CPU window
inline constexpr uint16_t kTextSegment = 0xB800;      // colour text memory, mode 03h

}  // namespace kalvero::ports
