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
std::vector<uint8_t> ReadModuleFile(const std::string& name);
std::string SourcePath(const std::string& name);

}  // namespace kalvero::music::testing
