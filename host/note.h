#pragma once
#include <cstdio>
#include <functional>
#include <string>

namespace kalvero::host {

// Set while a progress line holds the terminal's last line: takes it away
// before a note is written.
inline std::function<void()>& NoteInterlude() {
  static std::function<void()> interlude;
  return interlude;
}

// One line on standard error, the way the host speaks to the user.
inline void Note(const std::string& text) {
  if (NoteInterlude()) NoteInterlude()();
  std::fprintf(stderr, "kalvero: %s\n", text.c_str());
}

}  // namespace kalvero::host
