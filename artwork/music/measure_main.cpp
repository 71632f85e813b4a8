// kalvero-music-measure: plays each module once and prints what a listener hears in
// figures (repeats, the kicks' snap, the balance of the highs, loudness per section).
#include <CLI/CLI.hpp>
#include <iostream>

#include "artwork/music/measure.h"
#include "artwork/music/song_source.h"
#include "support/tool.h"

int main(int argc, char** argv) {
  CLI::App app("Measures each module as the show's player plays it.");
  std::vector<std::string> sources;
  app.add_option("sources", sources, "song sources (.song)")->required()->check(CLI::ExistingFile);
  int solo = 0;
  app.add_option("--solo", solo, "measure only this channel (1-based)");
  CLI11_PARSE(app, argc, argv);
  return kalvero::tool::RunTool("kalvero-music-measure", [&] {
    for (const std::string& path : sources) {
      const auto song = kalvero::music::BuildSong(kalvero::music::LoadSong(path));
      const size_t slash = path.find_last_of('/');
      std::cout << kalvero::music::MeasuresReport(
          slash == std::string::npos ? path : path.substr(slash + 1),
          kalvero::music::MeasureModule(song, solo));
    }
  });
}
