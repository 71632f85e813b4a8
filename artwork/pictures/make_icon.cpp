// Build step: the program's icon in the desktop's sizes and as SVG, laid out
// as the hicolor theme keeps them (DIR/hicolor/48x48/apps/kalvero.png ...).
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "artwork/pictures/icon.h"
#include "support/png_file.h"
#include "support/tool.h"

namespace {

constexpr int kSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

int Usage() {
  return kalvero::tool::Usage("kalvero_make_icon --out DIR");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || std::strcmp(argv[1], "--out") != 0) return Usage();
  const std::filesystem::path theme = std::filesystem::path(argv[2]) / "hicolor";
  return kalvero::tool::RunTool("kalvero_make_icon", [&] {
    for (int size : kSizes) {
      const std::string name = std::to_string(size) + "x" + std::to_string(size);
      const std::filesystem::path dir = theme / name / "apps";
      std::filesystem::create_directories(dir);
      std::string error;
      if (!kalvero::png::WritePngFile(dir / "kalvero.png", size, size, kalvero::png::Colour::kRgba,
                                      kalvero::artwork::DrawIcon(size), &error)) {
        throw std::runtime_error(error);
      }
    }
    const std::filesystem::path scalable = theme / "scalable" / "apps";
    std::filesystem::create_directories(scalable);
    std::ofstream svg(scalable / "kalvero.svg", std::ios::binary | std::ios::trunc);
    svg << kalvero::artwork::IconSvg();
    if (!svg) throw std::runtime_error("cannot write " + (scalable / "kalvero.svg").string());
  });
}
