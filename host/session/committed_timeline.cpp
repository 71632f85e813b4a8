#include "host/session/committed_timeline.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "support/ascii.h"

namespace kalvero::host {

namespace {

// "KALVERO.004 plasma" and "KALVERO.004 (exit 0)" name KALVERO.004.
bool Names(const std::string& text, std::string_view fileName) {
  std::string_view first = std::string_view(text).substr(0, text.find(' '));
  return ascii::EqualIgnoringCase(first, fileName);
}

struct Span {
  size_t start, end;  // indices of the start and end lines
};

std::optional<Span> FindRun(const std::vector<TimelineEntry>& timeline, std::string_view fileName) {
  for (size_t i = 0; i < timeline.size(); ++i) {
    if (timeline[i].kind != "start" || !Names(timeline[i].text, fileName)) continue;
    for (size_t j = i + 1; j < timeline.size(); ++j) {
      if (timeline[j].kind == "end" && Names(timeline[j].text, fileName)) return Span{i, j};
    }
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

std::vector<TimelineEntry> ParseTimeline(std::string_view text) {
  std::vector<TimelineEntry> entries;
  std::istringstream lines{std::string(text)};
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string seconds;
    TimelineEntry entry;
    if (!(fields >> seconds >> entry.kind)) continue;
    char* end = nullptr;
    double s = std::strtod(seconds.c_str(), &end);
    if (end == seconds.c_str() || *end != '\0' || !(s >= 0)) continue;
    entry.time = static_cast<VirtualTime>(std::llround(s * 1000.0)) * kMillisecond;
    fields >> std::ws;
    std::getline(fields, entry.text);
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::optional<std::vector<player::ScriptEvent>> PartSyncScript(
    const std::vector<TimelineEntry>& timeline, std::string_view fileName, int ticksPerSecond) {
  std::optional<Span> run = FindRun(timeline, fileName);
  if (!run) return std::nullopt;
  const VirtualTime start = timeline[run->start].time;
  std::vector<player::ScriptEvent> events;
  for (size_t i = run->start + 1; i < run->end; ++i) {
    const TimelineEntry& e = timeline[i];
    if (e.kind != "sync") continue;
    // "2 = 1"
    std::istringstream fields(e.text);
    int index = -1, value = -1;
    char equals = 0;
    if (!(fields >> index >> equals >> value) || equals != '=' || index < 0 || index > 254 ||
        value < 0 || value > 255) {
      continue;
    }
    player::ScriptEvent event;
    event.index = static_cast<uint16_t>(index);
    event.value = static_cast<uint16_t>(value);
    event.tick = ((e.time - start) * ticksPerSecond + kSecond / 2) / kSecond;
    events.push_back(event);
  }
  return events;
}

std::optional<VirtualTime> ProgramLength(const std::vector<TimelineEntry>& timeline,
                                         std::string_view fileName) {
  std::optional<Span> run = FindRun(timeline, fileName);
  if (!run) return std::nullopt;
  return timeline[run->end].time - timeline[run->start].time;
}

}  // namespace kalvero::host
