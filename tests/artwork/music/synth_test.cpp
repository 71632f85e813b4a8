/*
 * Renders short sounds with Synthesize and tests properties of the resulting bytes rather than
 * stored copies of them: seamless loops, pitch, peak level, fade-out and repeatability. Tone()
 * supplies the looped recipe that most tests start from and then alter, and Peak() measures the
 * loudness. The last test covers the refusals, both of whole recipes and of single parameters.
 */
#include "artwork/music/synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace kalvero::music {
namespace {

// The envelope ends at 100 + 300 = 400 and the loop is the last 1024 bytes, so a recipe left as it
// is needs at least 1424 bytes.
SoundRecipe Tone(const std::string& wave, std::vector<int> chord, int voices) {
  SoundRecipe recipe;
  recipe.tone.wave = wave;
  recipe.tone.chord = std::move(chord);
  recipe.tone.voices = voices;
  recipe.tone.detuneCents = 12;
  recipe.tone.attack = 100;
  recipe.tone.decay = 300;
  recipe.tone.sustain = 0.5;
  recipe.tone.brightStart = 20;
  recipe.tone.brightEnd = 6;
  recipe.tone.loop = 1024;
  return recipe;
}

int Peak(const std::vector<int8_t>& data) {
  int peak = 0;
  // A byte of -128 counts as 128, so it fails the comparisons with 127.
  for (int8_t v : data) peak = std::max(peak, std::abs(int(v)));
  return peak;
}

// Played into its loop, a sample must go on exactly as it went before the loop
// start: the loop then joins without a click and holds whole cycles.
TEST(Synth, LoopsRepeatTheSustainSeamlessly) {
  for (const auto& recipe : {Tone("saw", {0}, 1), Tone("square", {0, 3, 7}, 3),
                             Tone("organ", {0, 7, 12}, 2), Tone("pulse", {0, 4, 7}, 1)}) {
    const SynthSample sample = Synthesize(recipe, 3 * 1024);
    ASSERT_EQ(sample.loopStart, 2048u);
    ASSERT_EQ(sample.loopLength, 1024u);
    // Both windows lie after the envelope's end at 400, so the level is steady and any difference
    // comes from the loop not holding whole cycles.
    for (size_t i = 0; i < 1024; ++i) {
      ASSERT_EQ(sample.data[1024 + i], sample.data[2048 + i]) << recipe.tone.wave << " at " << i;
    }
    EXPECT_EQ(Peak(sample.data), 127) << recipe.tone.wave;
  }
}

TEST(Synth, PitchFollowsTheCycle) {
  SoundRecipe recipe = Tone("sine", {0}, 1);
  recipe.tone.cycle = 32;
  // Without attack and decay the level stays even over the whole sample.
  recipe.tone.attack = recipe.tone.decay = 0;
  const SynthSample sample = Synthesize(recipe, 2048);
  int crossings = 0;
  for (size_t i = 1; i < sample.data.size(); ++i) {
    // Counting upward crossings gives one per cycle, about 2048 / 32 = 64. The tolerance covers a
    // crossing at the very start, which has no sample before it.
    crossings += (sample.data[i - 1] < 0 && sample.data[i] >= 0) ? 1 : 0;
  }
  EXPECT_NEAR(crossings, 2048 / 32, 1);
}

TEST(Synth, OneShotsAndDrumsFadeToSilenceAtTheirPeak) {
  SoundRecipe pluck = Tone("square", {0}, 1);
  pluck.tone.loop = 0;
  pluck.tone.sustain = 0;
  pluck.peak = 0.5;
  SoundRecipe drum;
  drum.kind = SoundKind::kDrum;
  drum.drum.bodyStart = 150;
  drum.drum.bodyEnd = 50;
  drum.drum.bodyLevel = 1;
  drum.drum.noiseLevel = 0.3;
  drum.drum.highpass = 500;
  for (const SoundRecipe& recipe : {pluck, drum}) {
    const SynthSample sample = Synthesize(recipe, 4000);
    EXPECT_EQ(sample.loopLength, 0u);
    EXPECT_LE(std::abs(int(sample.data.back())), 1);
    // lround rounds halves away from zero, so the pluck's 127 x 0.5 = 63.5 must come out as 64.
    EXPECT_EQ(Peak(sample.data), int(std::lround(127 * recipe.peak)));
    EXPECT_EQ(Synthesize(recipe, 4000).data, sample.data) << "not deterministic";
  }
}

TEST(Synth, RefusesWhatCannotFit) {
  SoundRecipe recipe = Tone("saw", {0}, 1);
  EXPECT_THROW(Synthesize(recipe, 3001), std::runtime_error);  // odd
  EXPECT_THROW(Synthesize(recipe, 1000), std::runtime_error);  // loop longer than sample
  // The loop would start at 1200 - 1024 = 176, after the attack but before the decay ends at 400.
  EXPECT_THROW(Synthesize(recipe, 1200), std::runtime_error);  // envelope into the loop
  EXPECT_THROW(SetRecipeParameter(recipe, "wave", {"noise"}), std::runtime_error);
  EXPECT_THROW(SetRecipeParameter(recipe, "loop", {"7"}), std::runtime_error);
  EXPECT_THROW(SetRecipeParameter(recipe, "attack", {"fast"}), std::runtime_error);
  EXPECT_THROW(SetRecipeParameter(recipe, "colour", {"1"}), std::runtime_error);
  EXPECT_THROW(SetRecipeParameter(recipe, "at", {"C-4"}), std::runtime_error);
}

}  // namespace
}  // namespace kalvero::music
