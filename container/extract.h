#pragma once
#include <filesystem>
#include <vector>

namespace kalvero::container {

// For people who study the show: writes every picture of the container in
// showDir/KALVERO.EXE as <blob>.png, the height map as a grey heightmap.png,
// each morph mesh drawn over its picture as <mesh>.png, and the modules as
// <module>.mod, into outDir (created if needed).  Returns the files written.
// Throws std::runtime_error when the container is missing, of the wrong size
// or holds a picture that does not decode.
std::vector<std::filesystem::path> ExtractShow(const std::filesystem::path& showDir,
                                               const std::filesystem::path& outDir);

}  // namespace kalvero::container
