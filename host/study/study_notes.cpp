#include "host/study/study_notes.h"

#include <algorithm>
#include <array>

namespace kalvero::host {

namespace {

// In the order the show runs them, each program before its scenes.
constexpr std::array kNotes = {
    StudyNote{
        "loader",
        "The show loader: it runs the sound setup, adds the show's sequence to the option file "
        "and starts the player with the keyboard silenced. At the end it leaves the title in "
        "text mode."},
    StudyNote{
        "setup",
        "The sound setup: list menus drawn straight into video memory over its own background "
        "picture in mode 13h, moved by the arrow keys; it writes the option file. No music yet."},
    StudyNote{
        "player",
        "The resident music player: it plays a module tick on each interrupt of the sound "
        "card's IRQ and writes the shared block the parts read: sync bytes, note flags, channel"
        " values."},
    StudyNote{
        "title",
        "The title part, in mode 13h and, for its scroll, the unchained mode. Module 1 starts "
        "here; its sync byte 0 steps the title screens and sync byte 1 scatters the dot logo."},
    StudyNote{
        "title: the falcon",
        "A line drawing cross-fades into a photograph through the DAC alone: both 15-colour "
        "pictures merged as 15a + b, then 225 entries stepped 30 times. A white fade follows."},
    StudyNote{
        "title: the group's name",
        "Sync byte 0 = 1: a lightning bolt of random segments strikes down the middle, and a "
        "swap of palette entries and a flash to white show the name drawn hidden in advance."},
    StudyNote{
        "title: presents",
        "Sync byte 0 = 2: the same bolt and flash over PRESENTS. The text was drawn in colours "
        "that showed as the background until the palette entries were swapped."},
    StudyNote{"title: the title logo",
              "Sync byte 0 = 3: the bolt and flash reveal the title logo, whose five colours hid "
              "behind black entries; then the logo stands clean until sync byte 0 = 4."},
    StudyNote{
        "title: the dot logo",
        "The group's name as 143 points in 3-D flies in, turns four times and tumbles over the "
        "logo: sorted by depth, each drawn as a ball sized by depth, mirrored in the floor."},
    StudyNote{"title: the dot logo scatters",
              "Sync byte 1 = 1: every point flies off in one of five random directions at a random "
              "speed, one frame a timer tick, until the last has left the screen."},
    StudyNote{
        "title: the unchained scroll",
        "Three pictures stacked in unchained video memory; the CRTC start address scrolls down "
        "two rows a frame, then swings five times with a star field drawn only on the sky."},
    StudyNote{
        "title: the closing scroller",
        "Back in mode 13h: the credits in the large font scroll right to left through a band, "
        "copied each frame from a ring of 50 character cells filled one at a time."},
    StudyNote{"title: the music fades",
              "The part turns the music's volume down a step a tick to silence and waits 50 ticks "
              "more; module 2 starts with the next part."},
    StudyNote{
        "cube",
        "A cube with one picture on all six faces: affine textured polygons drawn into a buffer"
        " and copied to the mode 13h screen; the facing test alone hides the far faces."},
    StudyNote{"cube: the fly-in",
              "A scripted pose a frame: the cube flies in from afar, backs off, sways in rolling, "
              "pitches one way and back and spins fast, then holds still before the tumble."},
    StudyNote{
        "cube: the tumble",
        "It tumbles on all three axes. Only frames that see the music's sync byte 2 set count "
        "toward 100; the first 30 step the palette that cross-fades its texture to a second "
        "picture."},
    StudyNote{
        "cube: the tumble's counted frames are done",
        "The hundred counted frames are done: the cube spins about its upright axis for as long"
        " as sync byte 2 stays 1."},
    StudyNote{
        "cube: it recedes",
        "Sync byte 2 = 2: the cube flies away into the distance; sync byte 2 = 3 ends the part."},
    StudyNote{
        "tunnel",
        "A flight through a winding tunnel: ten rings of 18 points, deeper ones further back on"
        " a sine path, bands of flat triangles in two unchained pages, 20 frames a second, "
        "until sync byte 3."},
    StudyNote{
        "plasma",
        "Four windows moving on sines over a table of rings and waves, summed into 160 x 100 "
        "double-width cells four scan lines high, red and yellow, 25 a second, until sync byte "
        "4."},
    StudyNote{
        "emblem",
        "A red emblem of flat triangles over a picture in two unchained pages: faces lit by "
        "their normals, darker with depth, each page mended from the picture. Sync byte 5 cues "
        "the bursts."},
    StudyNote{
        "emblem: first approach",
        "One frame a retrace, the emblem flies in, backs off, sways in, tips one way and back "
        "and spins fast, then spins on until sync byte 5 = 1."},
    StudyNote{
        "emblem: burst out and back",
        "Its side walls fly apart as 32 spinning triangles for nine frames, one a timer tick, "
        "then the same nine frames backwards put the emblem together again."},
    StudyNote{
        "emblem: second scene",
        "Whole again, the emblem only spins, rolling and slowly pitching, until sync byte 5 = 2"
        " sets off the last burst."},
    StudyNote{
        "emblem: final burst",
        "The side walls fly apart again, this time until fewer than three corners of the pieces"
        " are left on the screen; then the part ends."},
    StudyNote{
        "landscape",
        "A low flight over a 256 x 256 height map that wraps: 56 depth rows cast front to back,"
        " each sample a bar of its height's colour, hidden behind nearer ground. Until sync "
        "byte 6."},
    StudyNote{"morph",
              "A 92-pixel strip morphs into a second picture and back, twice: a mesh warped in 30 "
              "steps, each cell two triangles textured from both pictures as 15a + b, the palette "
              "stepped too."},
    StudyNote{
        "morph: the music fades",
        "The morph done, the last picture stands while the part turns the music's volume down a"
        " step a tick to silence, the end of module 2."},
    StudyNote{
        "textpages",
        "Text pages in a striped band over a cloth of 18 x 6 points waving on two sines, flat "
        "triangles in two unchained pages, 12 frames a second; each new note lifts the cloth at"
        " its pitch."},
    StudyNote{"testcard",
              "Not part of the show: the 256 colours as bars and a marker that moves one step a "
              "frame, for checking a display or a recording. No music."},
};

}  // namespace

std::span<const StudyNote> StudyNotes() {
  return kNotes;
}

std::string_view StudyNoteOf(std::string_view name) {
  for (const StudyNote& note : kNotes) {
    if (note.name == name) return note.text;
  }
  return {};
}

std::vector<std::string> WrapWords(std::string_view text, size_t columns) {
  std::vector<std::string> lines;
  std::string line;
  size_t at = 0;
  while (at < text.size()) {
    const size_t blank = std::min(text.find(' ', at), text.size());
    const std::string_view word = text.substr(at, blank - at);
    at = blank + 1;
    if (word.empty()) continue;
    if (!line.empty() && line.size() + 1 + word.size() > columns) {
      lines.push_back(std::move(line));
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += word;
    // A word longer than a line fills lines of its own.
    while (line.size() > columns) {
      lines.push_back(line.substr(0, columns));
      line.erase(0, columns);
    }
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

}  // namespace kalvero::host
