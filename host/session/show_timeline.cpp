#include "host/session/show_timeline.h"

#include <cstdio>

#include "platform/machine.h"

namespace kalvero::host {

std::string MillisecondsText(VirtualTime time) {
  const int64_t ms = time / kMillisecond;
  char text[32];
  std::snprintf(text, sizeof text, "%5lld.%03lld", static_cast<long long>(ms / 1000),
                static_cast<long long>(ms % 1000));
  return text;
}

void ShowTimeline::Listen(Machine& pc, const ProgramRegistry& registry) {
  pc.AddMilestoneListener([this, &registry](const Machine::Milestone& m) {
    std::string text = m.text;
    // A program's id says what it is: "KALVERO.005 emblem".
    if (m.kind == "start") {
      if (const ProgramInfo* program = registry.FindByFileName(m.text)) text += " " + program->id;
    }
    lines_.push_back({m.time, std::string(m.kind), std::move(text)});
  });
}

std::string ShowTimeline::Text() const {
  std::string out;
  char kind[16];
  for (const Line& line : lines_) {
    std::snprintf(kind, sizeof kind, "  %-6s ", line.kind.c_str());
    out += MillisecondsText(line.time) + kind + line.text + "\n";
  }
  return out;
}

}  // namespace kalvero::host
