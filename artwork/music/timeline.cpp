/*
 * Walks the order list row by row as a player would, adding up ticks and seconds. A row's effects
 * are read across all channels before its length is added, since a speed, tempo or delay in any of
 * them counts for that same row; sync points therefore carry the row's start.
 */
#include "artwork/music/timeline.h"

#include <set>
#include <stdexcept>
#include <utility>

namespace kalvero::music {

double TickSeconds(int tempo) {
  return 2.5 / tempo;
}

Timeline ComputeTimeline(const Module& module) {
  Timeline timeline;
  const int songLength = static_cast<int>(module.orders.size());
  timeline.orderStart.assign(module.orders.size(), -1.0);
  int speed = 6;
  int tempo = 125;
  int order = 0;
  int row = 0;
  std::set<std::pair<int, int>> visited;
  // A tracker's pass ends when it leaves the order list or comes back to a row it played.
  while (order < songLength && visited.insert({order, row}).second) {
    if (timeline.orderStart[static_cast<size_t>(order)] < 0) {
      timeline.orderStart[static_cast<size_t>(order)] = timeline.seconds;
    }
    const Pattern& pattern = module.patterns.at(module.orders[static_cast<size_t>(order)]);
    int jumpOrder = -1;
    int breakRow = -1;
    int delay = 0;
    bool stop = false;
    for (int channel = 0; channel < pattern.channels; ++channel) {
      const Cell& cell = pattern.At(row, channel);
      const int hi = cell.param >> 4;
      const int lo = cell.param & 0x0F;
      switch (cell.effect) {
        case 0x8:
          timeline.syncs.push_back({order, row, channel, hi, lo, timeline.ticks, timeline.seconds});
          break;
        case 0xB:
          jumpOrder = cell.param;
          break;
        case 0xD:
          // The parameter holds two decimal digits: D32 goes to row 32, not 50.
          breakRow = hi * 10 + lo;
          if (breakRow >= kRowsPerPattern) breakRow = 0;
          break;
        case 0xE:
          if (hi == 0x6) throw std::runtime_error("pattern loops are not followed");
          if (hi == 0xE) delay = lo;
          break;
        case 0xF:
          if (cell.param == 0)
            stop = true;
          else if (cell.param < 32)
            speed = cell.param;
          else
            tempo = cell.param;
          break;
        default:
          break;
      }
    }
    // F00 ends the pass before its own row adds any time.
    if (stop) {
      timeline.nextOrder = -1;
      return timeline;
    }
    // Speed 6 with EE2 lasts 18 ticks, 0.36 s at tempo 125.
    const int rowTicks = speed * (1 + delay);
    timeline.ticks += rowTicks;
    timeline.seconds += rowTicks * TickSeconds(tempo);
    // A jump and a break in one row combine: B04 with D16 goes to order 4, row 16.
    if (jumpOrder >= 0 || breakRow >= 0) {
      order = jumpOrder >= 0 ? jumpOrder : order + 1;
      row = breakRow >= 0 ? breakRow : 0;
    } else if (++row == kRowsPerPattern) {
      row = 0;
      ++order;
    }
  }
  // An order inside the list is where a played row came round again; past the end, playing wraps
  // to 0.
  timeline.nextOrder = order < songLength ? order : 0;
  return timeline;
}

}  // namespace kalvero::music
