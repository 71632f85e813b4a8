/*
 * Passes queued bytes through a one-byte buffer that reading frees.
 */
#include "platform/keyboard.h"

namespace kalvero {

bool KeyboardController::Deliver() {
  if (full_ || queue_.empty()) return false;
  data_ = queue_.front();
  queue_.pop_front();
  full_ = true;
  return true;
}

uint8_t KeyboardController::ReadData() {
  // data_ keeps its value, so rereads repeat it.
  full_ = false;
  return data_;
}

}  // namespace kalvero
