#pragma once
// When each row of a module plays: one pass through the order list, as a
// tracker plays it, with speed and tempo changes, breaks, jumps and delays.
#include <cstdint>
#include <vector>

#include "artwork/music/protracker.h"

namespace kalvero::music {

struct SyncPoint {
  int order = 0;
  int row = 0;
  int channel = 0;  // 0-based
  int byte = 0;     // the x of 8xy
  int value = 0;    // the y of 8xy
  int64_t tick = 0;
  double seconds = 0;
};

struct Timeline {
  std::vector<double> orderStart;  // seconds of each order's first row, -1 if never reached
  std::vector<SyncPoint> syncs;    // in playing order
  int64_t ticks = 0;               // length of the pass in ticks
  double seconds = 0;              // length of the pass
  int nextOrder = 0;               // where playing goes on after the pass, -1 = it stops
};

// Throws std::runtime_error for a pattern loop (E6x), which it does not follow.
Timeline ComputeTimeline(const Module& module);

// 2.5 / tempo: a tick's length in seconds.
double TickSeconds(int tempo);

}  // namespace kalvero::music
