#pragma once
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kalvero::host {

// What each program and each scene of the show is made of, in our own words:
// what is drawn, with which technique, and what the music drives.  The study
// view shows the running program's note and its scene's while they run.
// Keyed by the names `kalvero --timeline` prints: a program by its id
// ("tunnel"), a scene by its whole name ("cube: the tumble").
struct StudyNote {
  std::string_view name;
  std::string_view text;
};

// Every note is written to fit this many lines of this many columns: the
// study panel's width.
inline constexpr int kNoteColumns = 47;
inline constexpr size_t kNoteMostLines = 4;

std::span<const StudyNote> StudyNotes();
// The note of a program id or scene name; empty when there is none.
std::string_view StudyNoteOf(std::string_view name);

// `text` broken at blanks into lines of at most `columns` characters; a word
// longer than a line is cut.
std::vector<std::string> WrapWords(std::string_view text, size_t columns);

}  // namespace kalvero::host
