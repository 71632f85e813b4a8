// The keyboard path: scan codes, the BIOS INT 09h handler, its buffer, INT 16h.
#include <gtest/gtest.h>

#include <vector>

#include "platform/bios.h"
#include "platform/machine.h"

namespace kalvero {
namespace {

// Service 0 waits until a key is there, takes it out of the buffer and returns the scan code in
// the high byte and the character in the low one: 1E61h is scan code 1Eh with "a".
uint16_t ReadKey(Machine& pc) {
  Registers r;
  r.ax = 0x0000;
  pc.Int(0x16, r);
  return r.ax;
}

struct KeyCase {
  std::vector<uint8_t> bytes;  // make and break codes of one press
  uint16_t word;
};

class BufferWord : public testing::TestWithParam<KeyCase> {};

TEST_P(BufferWord, OfOnePress) {
  Machine pc;
  pc.ScheduleKeyBytes(kMillisecond, GetParam().bytes);
  EXPECT_EQ(ReadKey(pc), GetParam().word);
  // Equal head and tail mean an empty buffer, so the press gave one word and no second.
  EXPECT_EQ(pc.memory().Read16(Bios::kKeyboardHead), pc.memory().Read16(Bios::kKeyboardTail));
}

// A break code is the make code with bit 7 set: 1Eh is released as 9Eh. Keys without a character
// have 0 in the low byte. The E0h prefix of the grey key leaves no word of its own.
INSTANTIATE_TEST_SUITE_P(Keys, BufferWord,
                         testing::Values(KeyCase{{0x01, 0x81}, 0x011B},              // Escape
                                         KeyCase{{0x1C, 0x9C}, 0x1C0D},              // Enter
                                         KeyCase{{0xE0, 0x48, 0xE0, 0xC8}, 0x4800},  // grey Up
                                         KeyCase{{0x50, 0xD0}, 0x5000},              // keypad Down
                                         KeyCase{{0x1E, 0x9E}, 0x1E61},              // a
                                         KeyCase{{0x2A, 0x1E, 0x9E, 0xAA}, 0x1E41},  // Shift+A
                                         KeyCase{{0x3B, 0xBB}, 0x3B00},              // F1
                                         KeyCase{{0x39, 0xB9}, 0x3920},              // space
                                         KeyCase{{0x0B, 0x8B}, 0x0B30}));            // 0

TEST(KeyboardBuffer, HoldsFifteenKeysAndWrapsItsHead) {
  Machine pc;
  for (int i = 0; i < 20; ++i) {
    // Make codes only, 1 ms apart: 10h to 19h, then the same ten again. No key is released, so a
    // repeated make code must count as a further key.
    pc.ScheduleKeyBytes(kMillisecond * (i + 1), {static_cast<uint8_t>(0x10 + (i % 10))});
  }
  pc.IdleUntil(50 * kMillisecond);
  std::vector<uint16_t> words;
  Registers r;
  for (;;) {
    // Service 1 only looks, and sets the zero flag when the buffer is empty. Without this check
    // the last ReadKey would wait for a key that is not coming.
    r.ax = 0x0100;
    pc.Int(0x16, r);
    if (r.zero()) break;
    words.push_back(ReadKey(pc));
  }
  ASSERT_EQ(words.size(), 15u) << "one slot stays free; later keys are lost";
  EXPECT_EQ(words.front(), 0x1071);  // q
  // A key after the buffer emptied goes in at the wrapped position.
  pc.ScheduleKeyBytes(pc.Now() + kMillisecond, {0x01});
  EXPECT_EQ(ReadKey(pc), 0x011B);
}

TEST(KeyboardBuffer, Int16WaitsForTheKeyOnTheVirtualClock) {
  Machine pc;
  pc.ScheduleKeyBytes(3 * kSecond, {0x1C, 0x9C});
  EXPECT_EQ(ReadKey(pc), 0x1C0D);
  EXPECT_GE(pc.Now(), 3 * kSecond);
  // The upper bound shows that the wait ends with the key itself and not at the next timer tick,
  // which could be up to 55 ms away.
  EXPECT_LT(pc.Now(), 3 * kSecond + kMillisecond);
}

TEST(KeyboardController, AHandlerThatDiscardsTheCodeKeepsTheBufferEmpty) {
  Machine pc;
  int interrupts = 0;
  pc.SetVector(0x09, pc.RegisterCallback("silent", [&](Registers&, std::span<const uint16_t>) {
    ++interrupts;
    // The steps of a real handler: read the byte, pulse bit 7 of port 61h to acknowledge it,
    // restore the port, then send the EOI. Since the BIOS handler is not called, nothing is put
    // into the buffer.
    pc.In(0x60);
    uint8_t v = pc.In(0x61);
    pc.Out(0x61, static_cast<uint8_t>(v | 0x80));
    pc.Out(0x61, v);
    pc.Out(0x20, 0x20);
  }));
  pc.ScheduleKeyBytes(kMillisecond, {0xE0, 0x48, 0xE0, 0xC8});
  pc.IdleUntil(20 * kMillisecond);
  EXPECT_EQ(interrupts, 4) << "one interrupt per byte";
  EXPECT_EQ(pc.memory().Read16(Bios::kKeyboardHead), pc.memory().Read16(Bios::kKeyboardTail));
}

}  // namespace
}  // namespace kalvero
