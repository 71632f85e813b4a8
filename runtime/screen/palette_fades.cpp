/*
 * Runs each fade as 64 frames over a working copy of a DAC range: a small change is applied to
 * every component of the copy, then the copy is written out at the retrace. Fades away from the
 * current colours first read the DAC into that copy, while the fades from white start it at 63 and
 * head for the saved palette. SavePalette therefore has to run before a fade from white, while the
 * DAC still holds the wanted colours.
 */
#include "runtime/screen/palette_fades.h"

#include <algorithm>

#include "platform/machine.h"
#include "platform/ports.h"
#include "runtime/screen/dac.h"

namespace kalvero::runtime {

using namespace ports;

namespace {
constexpr uint8_t kWhite = 63;
constexpr int kAllEntries = 256;

// Entry numbers wrap at 256: a range that starts at 250 reaches entry 4 at i = 10.
uint8_t EntryAt(uint8_t first, int i) {
  return static_cast<uint8_t>(first + i);
}
}  // namespace

void PaletteFades::ReadRange(uint8_t first, int count, uint8_t* into) {
  for (int i = 0; i < count; ++i) {
    pc_.Cli();
    dac::Colour c = dac::ReadEntry(pc_, EntryAt(first, i));
    pc_.Sti();
    into[3 * i] = c.red;
    into[3 * i + 1] = c.green;
    into[3 * i + 2] = c.blue;
  }
}

void PaletteFades::WriteRange(uint8_t first, int count) {
  for (int i = 0; i < count; ++i) {
    pc_.Cli();
    dac::WriteEntry(pc_, EntryAt(first, i), workPalette_[3 * i], workPalette_[3 * i + 1],
                    workPalette_[3 * i + 2]);
    pc_.Sti();
  }
}

void PaletteFades::WaitRetraceStarted() {
  // Goes on at once when a retrace is already in progress.
  pc_.InWhile(kInputStatus, kVerticalRetrace, 0);
}

template <typename Change>
void PaletteFades::RunFrames(uint8_t first, int count, Change change) {
  for (int frame = 0; frame < kFadeFrames; ++frame) {
    for (int k = 0; k < 3 * count; ++k) change(k, workPalette_[k]);
    WaitRetraceStarted();
    WriteRange(first, count);
  }
}

void PaletteFades::SavePalette() {
  ReadRange(0, kAllEntries, savedPalette_.data());
}

void PaletteFades::FadeToWhite(uint8_t step) {
  ReadRange(0, kAllEntries, workPalette_.data());
  RunFrames(0, kAllEntries, [step](int, uint8_t& v) {
    if (v == kWhite) return;
    v = static_cast<uint8_t>(v + step);
    if (v > kWhite) v = kWhite;
  });
}

void PaletteFades::FadeFromWhite(uint8_t step) {
  workPalette_.fill(kWhite);
  WriteRange(0, kAllEntries);
  RunFrames(0, kAllEntries, [this, step](int k, uint8_t& v) {
    const uint8_t goal = savedPalette_[k];
    if (v == goal) return;
    // With step 4 and goal 2 the value falls from 63 to 3 and then to -1, stored as 255, which an
    // unsigned compare would take for above the goal.
    v = static_cast<uint8_t>(v - step);
    // Signed byte compare: a result below 0 counts as below the goal.
    if (static_cast<int8_t>(v) < static_cast<int8_t>(goal)) v = goal;
  });
}

void PaletteFades::FadeOut() {
  ReadRange(0, kAllEntries, workPalette_.data());
  RunFrames(0, kAllEntries, [](int, uint8_t& v) {
    if (v != 0) --v;
  });
}

void PaletteFades::FadeRangeToWhite(uint8_t first, uint8_t count) {
  ReadRange(first, count, workPalette_.data());
  RunFrames(first, count, [](int, uint8_t& v) {
    if (v != kWhite) ++v;
  });
}

void PaletteFades::FadeRangeFromWhite(uint8_t first, uint8_t count) {
  std::fill_n(workPalette_.begin(), 3 * count, kWhite);
  RunFrames(first, count, [this, first](int k, uint8_t& v) {
    // WorkPalette counts from `first`, SavedPalette from entry 0: with first 16, k = 4 is the
    // green of entry 17, saved byte 52.
    const uint8_t goal = savedPalette_[3 * EntryAt(first, k / 3) + k % 3];
    if (v != goal) --v;
  });
}

}  // namespace kalvero::runtime
