#include "host/study/study_panel.h"

#include <cstdio>

#include "host/study/study_notes.h"
#include "platform/machine.h"
#include "platform/pit.h"
#include "platform/player/music_player.h"
#include "platform/player/shared_block.h"

namespace kalvero::host {

namespace {

constexpr uint8_t kSeqMemoryMode = 4;
constexpr uint8_t kChain4 = 0x08;
constexpr int kCrtcOffset = 0x13;

std::string Format(const char* format, auto... args) {
  char text[160];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

// A JSON string: quotes, backslashes and control characters escaped.
std::string JsonString(std::string_view text) {
  std::string json = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      json += '\\';
      json += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      json += Format("\\u%04x", static_cast<unsigned>(c));
    } else {
      json += c;
    }
  }
  return json + "\"";
}

// A JSON string, or null for an empty one.
std::string JsonStringOrNull(std::string_view text) {
  return text.empty() ? "null" : JsonString(text);
}

template <size_t N>
std::string JsonArray(const std::array<uint8_t, N>& values) {
  std::string text = "[";
  for (size_t i = 0; i < N; ++i) text += (i ? "," : "") + std::to_string(values[i]);
  return text + "]";
}

}  // namespace

double StudyPanel::TimerHz() const {
  return static_cast<double>(Pit::kInputHz) / static_cast<double>(timerCount);
}

void StudyProbe::Listen(Machine& pc, const ProgramRegistry& registry) {
  pc.AddMilestoneListener([this, &registry](const Machine::Milestone& m) {
    if (m.kind == "start") {
      const ProgramInfo* info = registry.FindByFileName(m.text);
      running_.push_back({m.text,
                          info ? info->id : std::string(),
                          info && info->kind == ProgramKind::kEffectPart,
                          m.time,
                          {}});
    } else if (m.kind == "scene") {
      // A scene lasts until the next one of its program, or the program's end.
      if (!running_.empty()) running_.back().scene = m.text;
    } else if (m.kind == "end") {
      if (!running_.empty()) running_.pop_back();
    } else if (m.kind == "module") {
      ++module_;
    }
  });
}

StudyPanel StudyProbe::Read(Machine& pc) const {
  StudyPanel panel;
  if (!running_.empty()) {
    const Running& now = running_.back();
    panel.program = now.fileName;
    if (now.part) panel.part = now.id;
    panel.scene = now.scene;
    panel.programNote = StudyNoteOf(now.id);
    panel.sceneNote = StudyNoteOf(now.scene);
  }
  panel.time = pc.Now();
  panel.frame = pc.frameCount();
  panel.module = module_;
  if (const auto* music = player::MusicPlayer::InstalledOn(pc); music && music->module()) {
    const auto& at = music->module()->position();
    panel.music = StudyPanel::Music{at.order, at.row, at.tick};
  }
  if (const auto* resident = player::ResidentInterface::InstalledOn(pc)) {
    panel.block = true;
    for (int i = 0; i < player::block::kSyncByteCount; ++i) {
      panel.sync[static_cast<size_t>(i)] =
          resident->Get(static_cast<uint16_t>(player::block::kSyncBytes + i));
    }
    for (int c = 1; c <= player::block::kChannels; ++c) {
      panel.notes[static_cast<size_t>(c - 1)] = resident->Get(player::block::NoteFlag(c));
      panel.channelValues[static_cast<size_t>(c - 1)] =
          resident->Get16(player::block::ChannelValue(c));
    }
    panel.tickCounter = resident->tickCounter();
  }
  panel.timerCount = pc.pit().count();
  Vga& vga = pc.vga();
  panel.mode = vga.mode();
  panel.chain4 = vga.sequencer(kSeqMemoryMode) & kChain4;
  panel.start = vga.latchedStart();
  panel.offset = vga.crtc(kCrtcOffset);
  panel.dac = vga.dac();
  return panel;
}

std::string PanelJson(const StudyPanel& p) {
  std::string json = "{\n";
  json += "  \"program\": " + JsonString(p.program) + ",\n";
  json += "  \"part\": " + JsonString(p.part) + ",\n";
  json += "  \"scene\": " + JsonStringOrNull(p.scene) + ",\n";
  json += "  \"program_note\": " + JsonStringOrNull(p.programNote) + ",\n";
  json += "  \"scene_note\": " + JsonStringOrNull(p.sceneNote) + ",\n";
  json += "  \"time_ns\": " + std::to_string(p.time) + ",\n";
  json += "  \"frame\": " + std::to_string(p.frame) + ",\n";
  json += "  \"module\": " + std::to_string(p.module) + ",\n";
  if (p.music) {
    json += Format("  \"music\": {\"order\": %d, \"row\": %d, \"tick\": %d},\n", p.music->order,
                   p.music->row, p.music->tick);
  } else {
    json += "  \"music\": null,\n";
  }
  if (p.block) {
    json += "  \"sync\": " + JsonArray(p.sync) + ",\n";
    json += "  \"notes\": " + JsonArray(p.notes) + ",\n";
    json += Format("  \"channel_values\": [%u,%u,%u,%u],\n", p.channelValues[0], p.channelValues[1],
                   p.channelValues[2], p.channelValues[3]);
    json += "  \"tick_counter\": " + std::to_string(p.tickCounter) + ",\n";
  } else {
    json += "  \"sync\": null,\n  \"notes\": null,\n  \"channel_values\": null,\n";
    json += "  \"tick_counter\": null,\n";
  }
  json += Format("  \"timer\": {\"count\": %u, \"hz\": %.3f},\n", p.timerCount, p.TimerHz());
  json += Format("  \"video\": {\"mode\": %u, \"chain4\": %s, \"start\": %u, \"offset\": %u},\n",
                 p.mode, p.chain4 ? "true" : "false", p.start, p.offset);
  json += "  \"palette\": " + JsonArray(p.dac) + "\n}\n";
  return json;
}

std::vector<std::string> PanelLines(const StudyPanel& p, int columns) {
  std::vector<std::string> lines;
  const VirtualTime ms = p.time / kMillisecond;
  lines.push_back(Format("program %-12s part %s", p.program.empty() ? "-" : p.program.c_str(),
                         p.part.empty() ? "-" : p.part.c_str()));
  lines.push_back("scene " + std::string(p.scene.empty() ? "-" : SceneInPart(p)));
  lines.push_back(Format("time %lld.%03lld s   frame %llu", static_cast<long long>(ms / 1000),
                         static_cast<long long>(ms % 1000),
                         static_cast<unsigned long long>(p.frame)));
  if (p.music) {
    lines.push_back(Format("music module %d order %d row %d tick %d", p.module, p.music->order,
                           p.music->row, p.music->tick));
  } else {
    lines.push_back("music -");
  }
  if (p.block) {
    // The sync bytes set, index=value, as many lines as they need.
    std::string line = "sync";
    int shown = 0;
    for (size_t i = 0; i < p.sync.size(); ++i) {
      if (!p.sync[i]) continue;
      std::string item = " " + std::to_string(i) + "=" + std::to_string(p.sync[i]);
      if (static_cast<int>(line.size() + item.size()) > columns) {
        lines.push_back(line);
        line = "    ";
      }
      line += item;
      ++shown;
    }
    if (!shown) line += " none set";
    lines.push_back(line);
    lines.push_back(Format("notes %u %u %u %u  values %u %u %u %u", p.notes[0], p.notes[1],
                           p.notes[2], p.notes[3], p.channelValues[0], p.channelValues[1],
                           p.channelValues[2], p.channelValues[3]));
    lines.push_back(Format("player ticks %d", p.tickCounter));
  } else {
    lines.push_back("sync - (no player block)");
  }
  lines.push_back(Format("timer %.2f Hz (count %u)", p.TimerHz(), p.timerCount));
  lines.push_back(Format("video mode %02Xh %s", p.mode,
                         p.mode <= 0x03 ? "text"
                         : p.chain4     ? "chain-4"
                                        : "unchained"));
  lines.push_back(Format("crtc start %04Xh (%u) offset %u", p.start, p.start, p.offset));
  for (auto& line : lines) {
    if (static_cast<int>(line.size()) > columns) line.resize(static_cast<size_t>(columns));
  }
  return lines;
}

std::string_view SceneInPart(const StudyPanel& panel) {
  std::string_view scene = panel.scene;
  const std::string prefix = panel.part + ": ";
  if (!panel.part.empty() && scene.starts_with(prefix)) scene.remove_prefix(prefix.size());
  return scene;
}

}  // namespace kalvero::host
