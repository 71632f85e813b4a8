// kalvero-music-gen: builds each song source into its module file.
#include <CLI/CLI.hpp>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "artwork/music/song_builder.h"
#include "support/tool.h"

// A command-line mistake or a help request returns from CLI11_PARSE, before any folder is made.
// After that each source goes in turn through LoadSong, BuildSong and EncodeModule. The output
// file is opened only when the bytes are complete, so a song that fails to build leaves an earlier
// module of the same name as it was.
int main(int argc, char** argv) {
  CLI::App app("Builds the show's modules from their sources.");
  std::string outDir;
  std::vector<std::string> sources;
  app.add_option("--out", outDir, "folder for the .mod files")->required();
  app.add_option("sources", sources, "song sources (.song)")->required()->check(CLI::ExistingFile);
  CLI11_PARSE(app, argc, argv);
  return kalvero::tool::RunTool("kalvero-music-gen", [&] {
    std::filesystem::create_directories(outDir);
    for (const std::string& source : sources) {
      const kalvero::music::BuiltSong song =
          kalvero::music::BuildSong(kalvero::music::LoadSong(source));
      const std::vector<uint8_t> bytes = kalvero::music::EncodeModule(song.module);
      // Only the source's base name is kept: "songs/theme.song" becomes "theme.mod" in the output
      // folder.
      const std::filesystem::path out =
          std::filesystem::path(outDir) /
          std::filesystem::path(source).stem().replace_extension(".mod");
      std::ofstream file(out, std::ios::binary);
      file.write(reinterpret_cast<const char*>(bytes.data()),
                 static_cast<std::streamsize>(bytes.size()));
      if (!file) throw std::runtime_error(out.string() + ": cannot write");
    }
  });
}
