#pragma once
#include <cstdint>

#include "platform/farptr.h"

namespace kalvero {
class Machine;
}

namespace kalvero::parts::textpages {

// The part's own INT 09h handler: acknowledges every key on port 61h, passes
// none on, and remembers whether the last one was Escape.  The destructor
// puts the saved vector back, so it is back however the part ends.
class EscapeKey {
 public:
  explicit EscapeKey(Machine& pc);
  ~EscapeKey();
  EscapeKey(const EscapeKey&) = delete;
  EscapeKey& operator=(const EscapeKey&) = delete;

  void Install();
  void Remove();

  // 1 while the last keyboard event was Escape, pressed or released.
  uint8_t EscapePressed = 0;
  FarPtr SavedKeyboardVector{};

 private:
  void EscapeKeyHandler();

  Machine& pc_;
  FarPtr handler_{};
  bool installed_ = false;
};

}  // namespace kalvero::parts::textpages
