#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/program.h"

namespace kalvero::loader {

inline constexpr std::string_view kSetupFileName = "KALVERO.000";
inline constexpr std::string_view kPlayerFileName = "KALVERO.DVT";
inline constexpr std::string_view kWriteErrorMessage =
    "Error: I need writing a CFG file in default unit or in C unit.";

// KALVERO.EXE: runs the sound setup, completes the option file with the show
// sequence, starts the player on it with the keyboard silenced, and leaves
// the title on the text screen.
class ShowLoader : public Program {
 public:
  // Its image and 326 paragraphs of data and stack: all else stays free for
  // the programs it starts.
  static constexpr uint16_t kImageParagraphs = 626;

  void Main(Machine& pc, std::string_view commandTail) override;
  uint16_t ImageParagraphs() const override { return kImageParagraphs; }

 private:
  // False when the sequence could not be written (the error exit has run).
  bool AppendShowSequence(Machine& pc);
  void RunPlayer(Machine& pc, bool loopMode);
  void ErrorExit(Machine& pc);
  // Names the program file that could not be started, and why.
  void SayCannotStart(Machine& pc, std::string_view fileName, uint16_t error);

  uint8_t SavedVideoMode = 0;
  uint16_t SetupResult = 0;
  std::string OptionFilePath;
  uint8_t StopFlag = 0;
};

std::unique_ptr<Program> MakeProgram();

}  // namespace kalvero::loader
