// kalvero-music-timeline: prints when each module's sections and sync points play.
#include <CLI/CLI.hpp>
#include <iostream>

#include "artwork/music/timeline_report.h"

int main(int argc, char** argv) {
  CLI::App app("Prints the timeline of each module: sections, sync points, length.");
  std::vector<std::string> sources;
  app.add_option("sources", sources, "song sources (.song)")->required()->check(CLI::ExistingFile);
  CLI11_PARSE(app, argc, argv);
  try {
    std::cout << kalvero::music::TimelinesOfSongs(sources);
  } catch (const std::exception& e) {
    std::cerr << "kalvero-music-timeline: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
