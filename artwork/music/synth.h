#pragma once
// Our sample synthesiser: band-limited additive tones (leads, basses, pads,
// chords) whose loops hold whole cycles, and swept-sine-plus-noise drums.
#include <cstdint>
#include <string>
#include <vector>

namespace kalvero::music {

enum class SoundKind { kTone, kDrum };

struct ToneRecipe {
  std::string wave = "saw";  // saw, square, triangle, sine, pulse, organ
  double pulseWidth = 0.25;
  double cycle = 64;          // samples per cycle of the root: 64 = in tune at C-2
  std::vector<int> chord{0};  // semitones above the root
  int voices = 1;
  double detuneCents = 0;   // spread of the extra voices
  double brightStart = 24;  // low-pass corner in harmonics, at the start
  double brightEnd = 24;    // ... once the decay is over
  size_t attack = 0;        // samples
  size_t decay = 0;         // samples from the peak to the sustain level
  double sustain = 1.0;     // 0..1
  size_t loop = 0;          // bytes of loop at the end; 0 = one shot, fading out
};

struct DrumRecipe {
  int renderNote = 25;   // the note it is made for (C-3)
  double bodyStart = 0;  // Hz, swept down to bodyEnd
  double bodyEnd = 0;
  double sweep = 0.03;  // seconds of the pitch sweep
  double bodyLevel = 0;
  double bodyDecay = 0.2;  // seconds
  double noiseLevel = 0;
  double noiseDecay = 0.1;
  double highpass = 0;  // Hz, 0 = off
  double lowpass = 0;   // Hz, 0 = off
  double click = 0;
  uint32_t seed = 1;
};

struct SoundRecipe {
  SoundKind kind = SoundKind::kTone;
  ToneRecipe tone;
  DrumRecipe drum;
  double peak = 1.0;  // fraction of full 8-bit scale the sample is made to reach
};

// Sets one parameter of a recipe from its text; throws std::runtime_error for an
// unknown key or a bad value.
void SetRecipeParameter(SoundRecipe& recipe, const std::string& key,
                        const std::vector<std::string>& values);

struct SynthSample {
  std::vector<int8_t> data;
  uint32_t loopStart = 0;
  uint32_t loopLength = 0;  // 0 = no loop
};

// Throws std::runtime_error when the recipe cannot fit the length (odd length,
// a loop longer than the sample, an envelope that runs into the loop).
SynthSample Synthesize(const SoundRecipe& recipe, size_t length);

}  // namespace kalvero::music
