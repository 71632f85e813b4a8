// kalvero-music-timeline: prints when each module's sections and sync points play.
#include <CLI/CLI.hpp>
#include <iostream>

#include "artwork/music/timeline_report.h"
#include "support/tool.h"

// CLI11_PARSE itself returns from main on bad arguments or a help request. The whole text is built
// before anything is printed, so an exception in one song leaves no partial report.
int main(int argc, char** argv) {
  CLI::App app("Prints the timeline of each module: sections, sync points, length.");
  std::vector<std::string> sources;
  app.add_option("sources", sources, "song sources (.song)")->required()->check(CLI::ExistingFile);
  CLI11_PARSE(app, argc, argv);
  return kalvero::tool::RunTool("kalvero-music-timeline",
                                [&] { std::cout << kalvero::music::TimelinesOfSongs(sources); });
}
