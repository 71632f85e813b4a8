#include "host/session/testcard.h"

#include <charconv>
#include <cstdint>

#include "platform/machine.h"
#include "platform/ports.h"

namespace kalvero::host {

namespace {

using ports::kVgaSegment;
constexpr int kCellWidth = 20;
constexpr int kCellHeight = 11;
constexpr int kMarkerTop = 16 * kCellHeight + 4;  // 180
constexpr int kMarkerSize = 12;
constexpr int kMarkerStep = 4;
constexpr uint8_t kWhite = 15;

class TestCard : public Program {
 public:
  void Main(Machine& pc, std::string_view commandTail) override {
    int seconds = 0;
    std::from_chars(commandTail.data(), commandTail.data() + commandTail.size(), seconds);
    SetMode(pc, 0x13);
    DrawBars(pc);
    int frames = seconds > 0 ? seconds * 70 : -1;
    int x = 0;
    for (int frame = 0; frame != frames; ++frame) {
      DrawMarker(pc, x, 0);
      x = (x + kMarkerStep) % (320 - kMarkerSize);
      DrawMarker(pc, x, kWhite);
      WaitRetrace(pc);
      if (KeyWaiting(pc)) {
        Registers r;
        r.ax = 0x0000;
        pc.Int(0x16, r);
        break;
      }
    }
    SetMode(pc, 0x03);
  }

 private:
  static void SetMode(Machine& pc, uint8_t mode) {
    Registers r;
    r.ax = mode;
    pc.Int(0x10, r);
  }

  static void DrawBars(Machine& pc) {
    SegmentView screen(pc.memory(), kVgaSegment);
    for (int y = 0; y < 16 * kCellHeight; ++y) {
      for (int x = 0; x < 320; ++x) {
        int colour = (y / kCellHeight) * 16 + x / kCellWidth;
        bool gap = y % kCellHeight == kCellHeight - 1;
        screen.Set(static_cast<uint16_t>(y * 320 + x), gap ? 0 : static_cast<uint8_t>(colour));
      }
    }
  }

  static void DrawMarker(Machine& pc, int x, uint8_t colour) {
    SegmentView screen(pc.memory(), kVgaSegment);
    for (int y = kMarkerTop; y < kMarkerTop + kMarkerSize; ++y) {
      for (int i = 0; i < kMarkerSize; ++i) {
        screen.Set(static_cast<uint16_t>(y * 320 + x + i), colour);
      }
    }
  }

  // The end of any retrace in progress, then the start of the next, with the
  // masked wait: the same reads as the plain loops, without a stop at every line.
  static void WaitRetrace(Machine& pc) {
    pc.InWhile(ports::kInputStatus, ports::kVerticalRetrace, ports::kVerticalRetrace);
    pc.InWhile(ports::kInputStatus, ports::kVerticalRetrace, 0);
  }

  static bool KeyWaiting(Machine& pc) {
    Registers r;
    r.ax = 0x0100;
    pc.Int(0x16, r);
    return !r.zero();
  }
};

}  // namespace

std::unique_ptr<Program> MakeTestCard() {
  return std::make_unique<TestCard>();
}

}  // namespace kalvero::host
