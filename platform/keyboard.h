#pragma once
#include <cstdint>
#include <deque>

#include "platform/clock.h"
#include "platform/ports.h"

namespace kalvero {

// The keyboard controller: scan codes (set 1) from the host, one byte at a time
// in port 60h with IRQ1 for each; port 61h takes the acknowledge.
class KeyboardController {
 public:
  // Queues the bytes of one key event (a make or break code, with its E0h prefix
  // for the grey keys).  The machine calls Deliver when the next byte is due.
  void Enqueue(uint8_t scanByte) { queue_.push_back(scanByte); }
  bool HasQueued() const { return !queue_.empty(); }
  bool bufferFull() const { return full_; }
  // Moves the next queued byte into the output buffer; true if it did (raise IRQ1).
  bool Deliver();

  uint8_t ReadData();  // port 60h: the last byte; empties the buffer
  uint8_t ReadControl() const { return port61_; }
  void WriteControl(uint8_t v) { port61_ = v; }
  static bool Handles(uint16_t port) {
    return port == ports::kKeyboardData || port == ports::kKeyboardControl ||
           port == ports::kKeyboardStatus;
  }
  uint8_t ReadStatus() const {
    return full_ ? ports::kKeyboardStatusIdle | ports::kOutputBufferFull
                 : ports::kKeyboardStatusIdle;
  }

 private:
  std::deque<uint8_t> queue_;
  uint8_t data_ = 0;
  bool full_ = false;
  uint8_t port61_ = 0x00;
};

}  // namespace kalvero
