/*
 * Watches and empties the BIOS key buffer through its pointers, and takes keys with interrupt 16h.
 */
#include "setup/setup_keyboard.h"

#include "platform/bios.h"
#include "platform/machine.h"

namespace kalvero::setup {

void SetupKeyboard::EmptyKeyboardBuffer() {
  Memory& memory = pc_.memory();
  pc_.Cli();
  // Equal pointers mean an empty buffer; interrupts are off so that no key arrives between the
  // read and the write.
  memory.Write16(Bios::kKeyboardTail, memory.Read16(Bios::kKeyboardHead));
  pc_.Sti();
}

bool SetupKeyboard::KeyWaiting() {
  const Memory& memory = pc_.memory();
  return memory.Read16(Bios::kKeyboardHead) != memory.Read16(Bios::kKeyboardTail);
}

uint16_t SetupKeyboard::ReadKey() {
  while (!KeyWaiting()) pc_.Spin();
  Registers r;
  r.ax = 0x0000;
  pc_.Int(0x16, r);
  return r.ax;
}

}  // namespace kalvero::setup
