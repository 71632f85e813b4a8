#include "host/session/run_terminal.h"

#include "host/text/cp437.h"

namespace kalvero::host {

namespace {
constexpr const char* kEraseLine = "\r\033[K";
}  // namespace

void RunTerminal::DosOutput(std::string_view bytes) {
  for (char c : bytes) {
    const auto byte = static_cast<uint8_t>(c);
    if (c == '\n') {
      EndLine();
    } else if (c == '\t') {
      line_ += c;
    } else if (byte >= 0x80) {
      line_ += Cp437ToUtf8(byte);
    } else if (byte >= 0x20 && byte != 0x7F) {
      line_ += c;
    }
    // CR, and the teletype's other controls (bell, backspace), have no line.
  }
}

void RunTerminal::EndLine() {
  const std::string redraw = shown_;
  ClearProgress();
  std::fprintf(out_, "%s\n", line_.c_str());
  line_.clear();
  if (!redraw.empty()) Progress(redraw);
  std::fflush(out_);
}

void RunTerminal::Progress(const std::string& text) {
  if (!progress_) return;
  std::fprintf(out_, "%s%s", kEraseLine, text.c_str());
  std::fflush(out_);
  shown_ = text;
}

void RunTerminal::ClearProgress() {
  if (shown_.empty()) return;
  std::fputs(kEraseLine, out_);
  std::fflush(out_);
  shown_.clear();
}

void RunTerminal::Finish() {
  if (!line_.empty()) EndLine();
  ClearProgress();
}

}  // namespace kalvero::host
