#pragma once
#include <cstdio>
#include <string>
#include <string_view>

namespace kalvero::host {

// What a run shows on standard error while it goes: the DOS programs' own
// output as text lines (CR LF and code page 437 turned into the terminal's
// lines and UTF-8), and, on a terminal, one progress line kept below them
// and gone when the run ends.
class RunTerminal {
 public:
  RunTerminal(std::FILE* out, bool progress) : out_(out), progress_(progress) {}
  ~RunTerminal() { Finish(); }
  RunTerminal(const RunTerminal&) = delete;
  RunTerminal& operator=(const RunTerminal&) = delete;

  // Bytes a DOS program wrote to its standard output.
  void DosOutput(std::string_view bytes);
  // Replaces the progress line (nothing when progress is off).
  void Progress(const std::string& text);
  // Takes the progress line away, so that a note can be written.
  void ClearProgress();
  // Ends a last line left open and takes the progress line away.
  void Finish();
  bool progress() const { return progress_; }

 private:
  void EndLine();

  std::FILE* out_;
  bool progress_;
  std::string line_;   // the DOS output's open line
  std::string shown_;  // the progress line on the terminal now
};

}  // namespace kalvero::host
