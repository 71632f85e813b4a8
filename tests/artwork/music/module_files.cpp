/*
 * Supplies the music tests with the built module files, the rules each must meet and the show's
 * measured timeline. The timeline is read into events, which ModuleStarts and FirstTime then
 * search in file order. Paths come from the build and source directories set at compile time, so
 * the tests run from any working directory.
 */
#include "tests/artwork/music/module_files.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "artwork/music/song_source.h"

namespace kalvero::music::testing {

// Built on the first call and shared by reference afterwards. Each sync entry gives byte, value
// and earliest seconds; after the list come the tail and the minimum length.
const std::vector<ModuleRule>& ModuleRules() {
  static const std::vector<ModuleRule> kRules = {
      {"module1",
       "6CHN",
       6,
       118010,
       {{0, 1, 10.5}, {0, 2, 2.8}, {0, 3, 2.8}, {0, 4, 2.8}, {1, 1, 8.7}},
       45.0,
       0},
      {"module2",
       "M.K.",
       4,
       104516,
       {{2, 1, 36.0},
        {2, 2, 5.5},
        {2, 3, 2.3},
        {3, 1, 10.0},
        {4, 1, 10.0},
        {5, 1, 6.3},
        // The bursts out and back (0.9 s), then the second scene spins.
        {5, 2, 2.5},
        {6, 1, 12.0}},
       5.3,
       // The morph's four runs and its fade end the module's part of the show.
       116.7},
      {"module3", "M.K.", 4, 95528, {}, 0, 234.0},
  };
  return kRules;
}

std::vector<uint8_t> ReadModuleFile(const std::string& name) {
  const std::string path = std::string(KALVERO_BINARY_DIR) + "/artwork/music/" + name + ".mod";
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<ShowEvent> ReadShowTimeline() {
  // A file that does not open gives an empty list.
  std::ifstream in(std::string(KALVERO_SOURCE_DIR) + "/artwork/music/SHOW-TIMELINE.txt");
  std::vector<ShowEvent> events;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    ShowEvent event;
    // Skipping the blanks here lets the text keep its inner spaces: "12.5 jump order 0 row 0"
    // gives 12.5, "jump" and "order 0 row 0".
    fields >> event.seconds >> event.kind >> std::ws;
    std::getline(fields, event.text);
    events.push_back(event);
  }
  return events;
}

// A module loaded at 10.0 with a jump to the first row at 10.4 starts at 10.4. Only the first such
// jump counts, and a sync or scene before it ends the wait, so a later loop back to the top does
// not move the start.
std::vector<double> ModuleStarts(const std::vector<ShowEvent>& events) {
  std::vector<double> starts;
  bool justLoaded = false;
  for (const ShowEvent& e : events) {
    if (e.kind == "module") {
      starts.push_back(e.seconds);
      justLoaded = true;
    } else if (e.kind == "jump" && justLoaded && e.text == "order 0 row 0") {
      starts.back() = e.seconds;
      justLoaded = false;
    } else if (e.kind == "sync" || e.kind == "scene") {
      justLoaded = false;
    }
  }
  return starts;
}

double FirstTime(const std::vector<ShowEvent>& events, const std::string& kind,
                 const std::string& text) {
  for (const ShowEvent& e : events) {
    // Searching backwards from position 0 can match only at the start of the text.
    if (e.kind == kind && e.text.rfind(text, 0) == 0) return e.seconds;
  }
  return -1;
}

std::string SourcePath(const std::string& name) {
  return std::string(KALVERO_SOURCE_DIR) + "/artwork/music/" + name + ".song";
}

// Orders are counted by adding up the patterns of the sections before it: after a section of 3,
// one of 5 covers [3, 8). The first section with the name wins, and an unknown name throws.
OrderRange SectionOrders(const std::string& module, const std::string& section) {
  const SongSource song = LoadSong(SourcePath(module));
  size_t order = 0;
  for (const Section& s : song.sections) {
    if (s.name == section) return {order, order + s.patterns.size()};
    order += s.patterns.size();
  }
  throw std::runtime_error(module + " has no section '" + section + "'");
}

}  // namespace kalvero::music::testing
