#pragma once

namespace kalvero {
class Machine;
}

namespace kalvero::parts::title {

class ClosingScroller {
 public:
  explicit ClosingScroller(Machine& pc);
  void Run();
  void FreeFont();
};

}  // namespace kalvero::parts::title
