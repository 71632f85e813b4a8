#include "host/study/typed_keys.h"

#include "platform/machine.h"
#include "platform/vga.h"

namespace kalvero::host {

void TypedKeys::Press(Machine& pc, std::vector<uint8_t> bytes) {
  keys_.push_back({pc.Now(), bytes});
  pc.PressKeyBytesNow(std::move(bytes));
}

void TypedKeys::Retype(Machine& pc, uint64_t frame) {
  const VirtualTime before = Vga::FrameStart(static_cast<int64_t>(frame));
  std::erase_if(keys_, [before](const Key& key) { return key.time >= before; });
  for (const Key& key : keys_) pc.ScheduleKeyBytes(key.time, key.bytes);
}

}  // namespace kalvero::host
