#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/program.h"

namespace kalvero {
class Machine;
}

namespace kalvero::host {

// What the study view shows of one moment of the run, read from the machine.
struct StudyPanel {
  std::string program;  // the file of the program running, empty before the first
  std::string part;     // the effect part's id when the program is one
  std::string scene;    // the scene the program running is in, empty outside one
  // What the program and the scene are made of (StudyNoteOf); empty when
  // there is no note.
  std::string_view programNote;
  std::string_view sceneNote;
  VirtualTime time = 0;
  uint64_t frame = 0;
  int module = 0;  // the show's module count so far (1, 2, 3), 0 before the first
  struct Music {
    int order = 0, row = 0, tick = 0;
  };
  std::optional<Music> music;  // while the resident player plays a module
  bool block = false;          // a player's shared block is installed
  std::array<uint8_t, 255> sync{};
  std::array<uint8_t, 4> notes{};           // note flags of channels 1..4
  std::array<uint16_t, 4> channelValues{};  // of channels 1..4
  int32_t tickCounter = 0;
  uint32_t timerCount = 65536;  // PIT channel 0
  uint8_t mode = 0;
  bool chain4 = false;
  uint16_t start = 0;  // CRTC start address as latched for the picture
  uint8_t offset = 0;  // CRTC offset register
  std::array<uint8_t, 768> dac{};

  double TimerHz() const;
};

// Follows the milestones of a run: which program runs and in which scene,
// the part's start, the module count.
class StudyProbe {
 public:
  void Listen(Machine& pc, const ProgramRegistry& registry);
  StudyPanel Read(Machine& pc) const;
  // When the program now running started (0 before any).
  VirtualTime programStart() const { return running_.empty() ? 0 : running_.back().start; }

 private:
  struct Running {
    std::string fileName;
    std::string id;  // empty for a file no program is registered for
    bool part = false;
    VirtualTime start = 0;
    std::string scene;
  };
  std::vector<Running> running_;
  int module_ = 0;
};

// The panel as a small JSON object.
std::string PanelJson(const StudyPanel& panel);

// The panel as text lines for the window, each at most `columns` wide.
std::vector<std::string> PanelLines(const StudyPanel& panel, int columns);

// The scene's name as the panel shows it: without its part's name in front.
std::string_view SceneInPart(const StudyPanel& panel);

}  // namespace kalvero::host
