#pragma once
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/program.h"

namespace kalvero {
class Machine;
}

namespace kalvero::host {

// The show's moments as they happen: programs starting and ending, modules,
// sync bytes, scene changes; one line each, virtual time to the millisecond.
class ShowTimeline {
 public:
  void Listen(Machine& pc, const ProgramRegistry& registry);
  std::string Text() const;

 private:
  struct Line {
    VirtualTime time;
    std::string kind;
    std::string text;
  };
  std::vector<Line> lines_;
};

// "  123.456": seconds to the millisecond, truncated, in nine columns.
std::string MillisecondsText(VirtualTime time);

}  // namespace kalvero::host
