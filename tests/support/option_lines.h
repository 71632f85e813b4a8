#pragma once
// Option files as the setup and the loader write them, spelled out: the one
// reference the tests of the option lines share.
#include <string>
#include <vector>

namespace kalvero::player::testing {

// The sound section of device 1..8, with its irq, port, dma and rate.
inline std::vector<std::string> SoundSection(int device, int irq, int port, int dma, int rate) {
  static const char* const kNames[] = {
      "",    "DMA-SB-Stereo", "DMA-SB-Mono", "DMA-SB-Stereo", "DMA-SB-Mono", "DMA-SB-Mono",
      "GUS", "DMA-SB-Mono",   "Silence"};
  std::vector<std::string> lines = {
      ";Quintavarelle sound configuration file",
      "/d:" + std::string(kNames[device]) + "  ;" + std::to_string(device),
      "/irq:" + std::to_string(irq), "/port:" + std::to_string(port)};
  if (device != 6 && device != 8) {
    lines.push_back("/dma:" + std::to_string(dma));
    lines.push_back("/f:" + std::to_string(rate));
  }
  lines.push_back("/v:255");
  lines.push_back("");
  return lines;
}

inline std::vector<std::string> ShowSequence() {
  std::string blanks(25, ' ');
  return {"/loop" + blanks,
          "  kalvero.exe /off:5040   /sh:kalvero.001",
          "/ kalvero.exe /off:123050 /sh:kalvero.002",
          "/" + blanks + "/sh:kalvero.003",
          "/" + blanks + "/sh:kalvero.004",
          "/" + blanks + "/sh:kalvero.005",
          "/" + blanks + "/sh:kalvero.006",
          "/" + blanks + "/sh:kalvero.007",
          "/ kalvero.exe /off:227566 /sh:kalvero.008",
          "/ "};
}

inline std::string Text(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

inline std::vector<std::string> Joined(std::vector<std::string> a,
                                       const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace kalvero::player::testing
