#pragma once
// The three built modules and what the show asks of each.
#include <ostream>
#include <string>
#include <vector>

#include "artwork/music/protracker.h"

namespace kalvero::music::testing {

struct SyncRule {
  int byte;
  int value;
  double earliest;  // seconds: after the module start for the first, after the previous point
};

struct ModuleRule {
  std::string name;  // "module1"
  std::string signature;
  int channels;
  size_t size;
  std::vector<SyncRule> syncs;
  double tailAfterLastSync;  // what the last part needs after its point
  double minimumLength;
};

inline void PrintTo(const ModuleRule& rule, std::ostream* out) {
  *out << rule.name;
}

const std::vector<ModuleRule>& ModuleRules();

// A line of the show's measured timeline (artwork/music/SHOW-TIMELINE.txt,
// printed by kalvero --timeline).
struct ShowEvent {
  double seconds = 0;
  std::string kind;  // start, end, module, jump, sync, scene
  std::string text;
};
std::vector<ShowEvent> ReadShowTimeline();
// Where each module's first row played in the show: its load, or the part's
// jump back to the first row right after it.
std::vector<double> ModuleStarts(const std::vector<ShowEvent>& events);
// The time of the first event of `kind` whose text starts with `text`; -1 if none.
double FirstTime(const std::vector<ShowEvent>& events, const std::string& kind,
                 const std::string& text);
std::vector<uint8_t> ReadModuleFile(const std::string& name);
std::string SourcePath(const std::string& name);

// Orders [first, last) of a named section of a module's source.
struct OrderRange {
  size_t first = 0;
  size_t last = 0;
};
OrderRange SectionOrders(const std::string& module, const std::string& section);

}  // namespace kalvero::music::testing
