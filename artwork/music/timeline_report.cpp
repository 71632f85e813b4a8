/*
 * Turns song sources into plain text: each path is loaded, built into a module, timed by
 * ComputeTimeline and laid out with its sections, sync points and length. FormatTimeline only
 * reads what it is given, so the timeline must have been computed from the same song's module.
 */
#include "artwork/music/timeline_report.h"

#include <cstdio>
#include <filesystem>

namespace kalvero::music {
namespace {

// Text beyond 159 characters is cut off. The values pass through C varargs, so strings go in as
// c_str() and each type must match its conversion.
std::string Format(const char* format, auto... values) {
  char buffer[160];
  std::snprintf(buffer, sizeof buffer, format, values...);
  return buffer;
}

}  // namespace

std::string FormatTimeline(const std::string& name, const BuiltSong& song,
                           const Timeline& timeline) {
  const Module& module = song.module;
  std::string out =
      Format("%s  \"%s\"  %s, %d channels, %zu bytes, %zu orders, %zu patterns\n", name.c_str(),
             module.title.c_str(), module.signature.c_str(), module.channels, EncodedSize(module),
             module.orders.size(), module.patterns.size());
  out += "  sections\n";
  for (const BuiltSection& section : song.sections) {
    // A section starts with its first order; it shows -1.00 if the pass never got there.
    const double start = timeline.orderStart[static_cast<size_t>(section.firstOrder)];
    out += Format("    %7.2f s  %-14s orders %2d..%d\n", start, section.name.c_str(),
                  section.firstOrder, section.firstOrder + section.orderCount - 1);
  }
  out += "  sync points\n";
  if (timeline.syncs.empty()) out += "    none\n";
  for (const SyncPoint& sync : timeline.syncs) {
    // Channels are stored from 0 and printed from 1.
    out += Format("    %7.2f s  byte %d = %d    order %2d row %2d channel %d\n", sync.seconds,
                  sync.byte, sync.value, sync.order, sync.row, sync.channel + 1);
  }
  out += Format("  length %.2f s (%lld ticks), ", timeline.seconds,
                static_cast<long long>(timeline.ticks));
  out += timeline.nextOrder < 0 ? std::string("then it stops\n")
                                : Format("then back to order %d\n", timeline.nextOrder);
  return out;
}

std::string TimelinesOfSongs(const std::vector<std::string>& sourcePaths) {
  std::string out;
  for (const std::string& path : sourcePaths) {
    const BuiltSong song = BuildSong(LoadSong(path));
    if (!out.empty()) out += "\n";
    out += FormatTimeline(std::filesystem::path(path).stem().string() + ".mod", song,
                          ComputeTimeline(song.module));
  }
  return out;
}

}  // namespace kalvero::music
