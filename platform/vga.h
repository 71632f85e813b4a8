#pragma once
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

#include "platform/clock.h"
#include "platform/frame.h"
#include "platform/ports.h"

namespace kalvero {

class Memory;

// Register-level VGA: planes, sequencer, graphics controller, CRTC, attribute
// controller, misc output, DAC, input status 1 timing and scan-out; one source
// file per register group (vga.cpp has the ports and the mode set).
class Vga {
 public:
  // 70 Hz timing of the 320 x 200 and 80 x 25 modes: 25.175 MHz dot clock,
  // 800 dots a line, 449 lines a frame.  All times derive from the dot count.
  static constexpr int64_t kDotsPerLine = 800;
  static constexpr int64_t kLinesPerFrame = 449;
  static constexpr int64_t kDotsPerFrame = kDotsPerLine * kLinesPerFrame;
  static constexpr int kRetraceStartLine = 412;
  static constexpr int kRetraceEndLine = 414;  // exclusive
  static constexpr int kDisplayedLines = 400;
  static constexpr int kDisplayedDots = 640;
  // Dots elapsed at time t (floor), and the first time at which dot d has begun.
  static constexpr int64_t DotAt(VirtualTime t) { return t * 1007 / 40000; }
  static constexpr VirtualTime TimeOfDot(int64_t d) { return (d * 40000 + 1006) / 1007; }
  static constexpr VirtualTime FrameStart(int64_t frame) {
    return TimeOfDot(frame * kDotsPerFrame);
  }
  static constexpr VirtualTime RetraceStart(int64_t frame) {
    return TimeOfDot(frame * kDotsPerFrame + kRetraceStartLine * kDotsPerLine);
  }

  explicit Vga(Memory& memory);

  // Where the one line about a register setting the model leaves out goes
  // (each such setting is reported once).
  using DiagnosticSink = std::function<void(const std::string&)>;
  void SetDiagnosticSink(DiagnosticSink sink) { diagnostic_ = std::move(sink); }

  // Ports 3C0h-3CFh and 3D4h/3D5h/3DAh.
  static bool Handles(uint16_t port) {
    return static_cast<uint16_t>(port - ports::kVgaFirstPort) <=
               ports::kVgaLastPort - ports::kVgaFirstPort ||
           port == ports::kCrtc || port == ports::kCrtcData || port == ports::kInputStatus;
  }
  uint8_t In(uint16_t port, VirtualTime now);
  void Out(uint16_t port, uint8_t value, VirtualTime now) {
    // What drawing loops write most: the index ports and the map mask.
    switch (port) {
      case ports::kSequencer:
        seqIndex_ = value;
        return;
      case ports::kSequencerData:
        if (seqIndex_ == ports::kMapMaskIndex) {
          WriteMapMask(value);
          return;
        }
        break;
      case ports::kGraphics:
        gcIndex_ = value;
        return;
      case ports::kCrtc:
        crtcIndex_ = value;
        return;
      default:
        break;
    }
    OutToRegisters(port, value, now);
  }

  // Input status 1 at time t, and the first time after t at which it differs.
  static uint8_t InputStatus(VirtualTime t);
  static VirtualTime NextInputStatusChange(VirtualTime t);
  // The first time after t at which (status & mask) differs; kNever for mask 0.
  static VirtualTime NextInputStatusChange(VirtualTime t, uint8_t mask);

  // CPU access to the window A000:0000-FFFF, through chain-4 or the planes.
  // Every read loads the four latches; writes go through the graphics
  // controller's write mode, set/reset, rotate, function and bit mask.
  uint8_t ReadWindow(uint16_t offset);
  void WriteWindow(uint16_t offset, uint8_t value) {
    // Chain-4 with the plain write path: the CPU byte is the memory byte.
    if (windowPath_ == WindowPath::kChain4) {
      if ((seq_[ports::kMapMaskIndex] >> (offset & 3)) & 1) {
        vram_[offset] = value;
        NoteWritten(offset);
      }
      return;
    }
    // Unchained with the plain write path: the value into every plane the map
    // mask enables, as one word.
    if (windowPath_ == WindowPath::kUnchained) {
      if (mapMaskBytes_ == 0) return;
      const uint32_t at = VramIndex(0, offset);
      uint32_t word;
      std::memcpy(&word, &vram_[at], 4);
      word = (word & ~mapMaskBytes_) | (value * 0x01010101u & mapMaskBytes_);
      std::memcpy(&vram_[at], &word, 4);
      NoteWritten(at);
      return;
    }
    WriteWindowThroughLatches(offset, value);
  }
  // `count` bytes from `data` (or `count` times `value`) to the window from
  // `offset` on, as that many single writes would; offset + count <= 10000h.
  void WriteWindowBlock(uint16_t offset, const uint8_t* data, uint32_t count);
  void FillWindow(uint16_t offset, uint8_t value, uint32_t count);

  // BIOS mode set (INT 10h AH=00h): registers to the mode's standard state,
  // planes cleared, pel mask FFh, the mode's palette; mode 03h fills text memory.
  void SetMode(uint8_t mode);
  uint8_t mode() const { return mode_; }

  // Called by the machine at each retrace start (latches the start address
  // and counts the frame for the blink rates) and at each frame start (builds
  // the frame the monitor shows, with the panning as it is then).
  void LatchAtRetrace();
  void ScanOut(Frame& frame) const;
  // Whether anything the picture depends on may have changed since the last
  // call (registers, planes, DAC, latches, text memory): lets the machine skip
  // scan-outs of a still picture.
  bool TakePictureChanged();

  // Inspection for tests and tools.
  const std::array<uint8_t, 768>& dac() const { return dac_; }
  uint8_t plane(int p, uint16_t offset) const { return vram_[VramIndex(p, offset)]; }
  uint8_t crtc(int index) const { return crtc_[index]; }
  uint8_t sequencer(int index) const { return seq_[index]; }
  uint8_t graphics(int index) const { return gc_[index]; }
  uint8_t attribute(int index) const { return attr_[index]; }
  uint16_t latchedStart() const { return latchedStart_; }
  uint8_t latch(int p) const { return latches_[static_cast<size_t>(p)]; }
  uint8_t pelMask() const { return pelMask_; }
  uint8_t miscOutput() const { return misc_; }
  // The 8 x 16 text-mode glyph of a character: one byte a scan line, bit 7 leftmost.
  using Glyph = std::array<uint8_t, 16>;
  static const Glyph& GlyphOf(uint8_t code);

 private:
  static const std::array<Glyph, 256>& Font();  // vga_font.cpp
  void LoadDefaultPalette256();                 // vga_palettes.cpp
  void LoadEgaPalette();                        // vga_palettes.cpp
  // Register settings the model leaves out, each reported once.
  enum class Unmodelled : uint8_t {
    kClocking,
    kCharacterMaps,
    kOddEven,
    kMemoryMap,
    kPlanar16,
    kMonochrome,
    kPaletteBits54,
    kColourPlaneEnable,
    kPalette256,
    kTextPanning,
    kOverscan,
    kPresetRowScan,
    kAddressCounting,
    kCursorSkew,
    kTiming,
    kRetraceInterrupt,
    kMiscOutput,
  };
  void Report(Unmodelled what, const char* where, int index, uint8_t value,
              const char* meaning);     // vga.cpp
  void WriteMiscOutput(uint8_t value);  // vga.cpp
  // Video memory holds plane p's byte at offset o at VramIndex(p, o): the four
  // planes of an offset are adjacent, and a chain-4 picture (offsets with the
  // low two bits clear) lies in CPU order, so scan-out copies whole lines.
  static constexpr uint32_t kVramSize = 4 * 65536;
  static constexpr uint32_t VramIndex(int p, uint16_t o) {
    return ((uint32_t{o} & 3u) << 16) | (uint32_t{o} & 0xFFFCu) | static_cast<uint32_t>(p);
  }
  // Which of the window's write paths applies with the registers as they are.
  enum class WindowPath : uint8_t { kGeneral, kChain4, kUnchained };
  void UpdateWindowPath();  // vga_sequencer.cpp
  // The planes a map mask enables as bytes of a word, plane 0 lowest.
  static constexpr uint32_t PlaneBytes(uint8_t mapMask) {
    // Bit p moves to bit 8p (shifts of 0, 7, 14 and 21 that never overlap),
    // and each such bit becomes a byte of ones.
    return ((mapMask & 0x0Fu) * 0x00204081u & 0x01010101u) * 0xFFu;
  }
  // Only the planes change: the window's path depends on the memory mode and
  // the graphics controller, never on the map mask.
  void WriteMapMask(uint8_t value) {
    seq_[ports::kMapMaskIndex] = value;
    mapMaskBytes_ = PlaneBytes(value);
  }
  void OutToRegisters(uint16_t port, uint8_t value, VirtualTime now);  // vga.cpp
  void WriteWindowThroughLatches(uint16_t offset, uint8_t value);      // vga_sequencer.cpp
  // A write to video memory at `index` changes the picture only where the
  // display fetches: `shown_` marks those 256-byte blocks of video memory for
  // the start address latched and the one waiting, recomputed when the
  // display registers change.
  static constexpr int kShownBlockBits = 8;
  void NoteWritten(uint32_t index) {
    if (!changed_) NoteWrittenSlow(index);
  }
  void NoteWritten(uint32_t first, uint32_t last);  // inclusive, first <= last
  // Window offsets offset .. offset + count - 1 written unchained.
  void NoteWrittenOffsets(uint16_t offset, uint32_t count);
  void NoteWrittenSlow(uint32_t index);
  void UpdateShown();                     // vga_scanout.cpp
  void MarkShownFetches(uint16_t start);  // vga_scanout.cpp
  struct GraphicsGeometry;
  GraphicsGeometry Geometry() const;                      // vga_scanout.cpp
  void WriteSequencerData(uint8_t value);                 // vga_sequencer.cpp
  void WriteGraphicsData(uint8_t value);                  // vga_graphics.cpp
  uint8_t WriteModeResult(int plane, uint8_t cpu) const;  // vga_graphics.cpp
  uint8_t CompareColours() const;                         // vga_graphics.cpp
  void WriteAttribute(uint8_t value);                     // vga_attribute.cpp
  void CheckAttribute(uint8_t index, uint8_t value);      // vga_attribute.cpp
  void WriteCrtcData(uint8_t value);                      // vga_crtc.cpp
  uint16_t LineCompare() const;                           // vga_crtc.cpp
  void SetDacReadIndex(uint8_t value);                    // vga_dac.cpp
  void SetDacWriteIndex(uint8_t value);                   // vga_dac.cpp
  void WriteDacData(uint8_t value);                       // vga_dac.cpp
  uint8_t ReadDacData();                                  // vga_dac.cpp
  void ScanOutBlank(Frame& frame) const;                  // vga_scanout.cpp
  void ScanOutGraphics(Frame& frame) const;               // vga_scanout.cpp
  void ScanOutText(Frame& frame) const;                   // vga_scanout.cpp
  struct LineSource;
  LineSource SourceOfLine(int line, int rowHeight, int scanDoubling, int lineCompare) const;

  Memory& memory_;
  uint8_t mode_ = 0x03;
  std::array<uint8_t, kVramSize> vram_{};
  WindowPath windowPath_ = WindowPath::kGeneral;
  uint32_t mapMaskBytes_ = 0;  // the map mask's planes as bytes of a word, plane 0 lowest
  std::array<bool, (kVramSize >> kShownBlockBits)> shown_{};
  bool shownStale_ = true;
  std::array<uint8_t, 4> latches_{};
  std::array<uint8_t, ports::kSeqRegisters> seq_{};
  std::array<uint8_t, ports::kGcRegisters> gc_{};
  // Write mode 0 without set/reset, rotation, function or bit mask: CPU bytes go
  // to the planes as they are (the modes' standard state, the usual case).
  bool gcPassThrough_ = true;
  std::array<uint8_t, ports::kCrtcRegisters> crtc_{};
  std::array<uint8_t, ports::kAttrRegisters> attr_{};
  uint8_t seqIndex_ = 0, gcIndex_ = 0, crtcIndex_ = 0, attrIndex_ = 0;
  bool attrFlipFlopData_ = false;
  uint8_t misc_ = 0x63;
  std::array<uint8_t, 768> dac_{};
  uint8_t dacWriteIndex_ = 0, dacReadIndex_ = 0, dacStep_ = 0;
  // The triplet being written (committed on blue) and the one prefetched for reading.
  std::array<uint8_t, 3> dacWriteHold_{}, dacReadHold_{};
  bool dacLastWasRead_ = false;
  uint8_t pelMask_ = 0xFF;
  uint16_t latchedStart_ = 0;
  uint32_t frames_ = 0;  // retraces since power-on: the cursor and blink counters
  // Whether the last text scan-out showed the cursor's cell or a blinking cell:
  // only then does the blink phase change the picture.
  mutable bool textCursorOnScreen_ = false, textBlinkOnScreen_ = false;
  bool changed_ = true;
  uint32_t reported_ = 0;  // Unmodelled bits already reported
  DiagnosticSink diagnostic_;
};

}  // namespace kalvero
