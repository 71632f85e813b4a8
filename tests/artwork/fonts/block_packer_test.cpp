/*
 * Packs made-up data and checks the result by unpacking it again. The round trips go through two
 * readers, the programs' own and the reference one, so a mistake shared by the packer and one
 * reader still shows. The PackBlock tests look at a single block and count its tokens, while the
 * PackBlocks tests look at how long data is cut and when a block is stored unpacked.
 */
#include "artwork/fonts/block_packer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/artwork/fonts/reference_unpack.h"
#include "tests/artwork/fonts/runtime_unpack.h"

namespace kalvero::artwork::fonts {
namespace {

using testing::Concatenate;
using testing::ReferenceUnpackBlock;
using testing::ReferenceUnpackBlocks;
using testing::RuntimeUnpack;

// The same seed gives the same bytes on each call, so a repeated Noise(5, 1) is a true repeat and
// Noise(3, 1) is its first three bytes.
std::vector<uint8_t> Noise(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(n);
  for (auto& b : v) b = static_cast<uint8_t>(rng());
  return v;
}

std::vector<uint8_t> Repeat(uint8_t value, size_t n) {
  return std::vector<uint8_t>(n, value);
}

std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// Glyph-like data: sparse ink in mostly empty rows, as the fonts have.
std::vector<uint8_t> GlyphLike(size_t n) {
  std::vector<uint8_t> v(n, 0);
  std::mt19937 rng(7);
  // Each step is one row of 28 bytes, and about a third of the rows stay empty. Ink starts at
  // offset 0 to 9 and is 3 to 14 bytes long, so it ends within its row.
  for (size_t i = 0; i < n; i += 28) {
    if (rng() % 3 == 0) continue;
    const size_t start = i + rng() % 10, length = 3 + rng() % 12;
    for (size_t k = start; k < std::min(n, start + length); ++k)
      v[k] = static_cast<uint8_t>(1 + rng() % 3);
  }
  return v;
}

// The name becomes part of the test's name, so it must be unique and hold only letters, digits or
// underscores.
struct RoundTripCase {
  std::string name;
  std::vector<uint8_t> data;
};

void PrintTo(const RoundTripCase& c, std::ostream* os) {
  *os << c.name;
}

class PackBlocksRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

// The sizes sit on both sides of the format's limits: a run token covers 16 to 4111 bytes, and a
// copy reaches back at most 4095. The empty case must give no blocks at all.
TEST_P(PackBlocksRoundTrip, UnpacksToTheInputWithinTheBufferLimits) {
  const std::vector<uint8_t>& data = GetParam().data;
  const std::vector<uint8_t> packed = PackBlocks(data);
  EXPECT_EQ(RuntimeUnpack(packed, data.size()), data);
  const auto blocks = ReferenceUnpackBlocks(packed);
  EXPECT_EQ(Concatenate(blocks), data);
  for (const auto& block : blocks) {
    EXPECT_LE(block.blockBytes, kMaxBlockBytes);
    EXPECT_LE(block.output.size(), kMaxBlockOutput);
    // An empty block would add bytes without moving the output forward.
    EXPECT_GT(block.output.size(), 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Data, PackBlocksRoundTrip,
    ::testing::Values(
        RoundTripCase{"Empty", {}}, RoundTripCase{"OneByte", {42}},
        RoundTripCase{"RunOf15", Repeat(9, 15)}, RoundTripCase{"RunOf16", Repeat(9, 16)},
        RoundTripCase{"RunOf4111", Repeat(0, 4111)}, RoundTripCase{"RunOf4112", Repeat(0, 4112)},
        RoundTripCase{"LongZeroes", Repeat(0, 20000)},
        RoundTripCase{"ZeroesPastOneBlock", Repeat(0, 20001)},
        RoundTripCase{"Pattern", Join({Noise(5, 1), Noise(5, 1), Noise(5, 1), Noise(3, 1)})},
        RoundTripCase{"RepeatAt4095", Join({Noise(4095, 2), Noise(4095, 2)})},
        RoundTripCase{"RepeatAt4096", Join({Noise(4096, 3), Noise(4096, 3)})},
        RoundTripCase{"Noise", Noise(3000, 4)}, RoundTripCase{"NoisePastOneBlock", Noise(45000, 5)},
        RoundTripCase{"NoiseThenZeroes", Join({Noise(19990, 6), Repeat(0, 30000)})},
        RoundTripCase{"GlyphLike", GlyphLike(47880)}),
    [](const auto& test) { return test.param.name; });

TEST(PackBlock, UsesLiteralCopyAndRunTokens) {
  // Noise for literals, a repeat of it for copies, a long stretch for a run.
  const auto head = Noise(40, 11);
  // The second head lies 40 bytes after the first and the last one 340 bytes after the second,
  // both within reach of a copy token.
  const auto data = Join({head, head, Repeat(0, 300), head});
  const auto block = ReferenceUnpackBlock(PackBlock(data));
  EXPECT_EQ(block.output, data);
  EXPECT_FALSE(block.stored);
  EXPECT_GT(block.literals, 0u);
  EXPECT_GT(block.copies, 0u);
  // The 300 zeroes fit in one run token of 4 bytes, where copies of at most 18 bytes would need
  // many tokens.
  EXPECT_EQ(block.runs, 1u);
}

TEST(PackBlock, TakesTheLongestTokensAtTheLimits) {
  // One run covers 4111 bytes; 18 equal bytes after a literal are one copy
  // from 1 back, which costs less than a run or literals.
  const auto run = ReferenceUnpackBlock(PackBlock(Repeat(5, 4111)));
  EXPECT_EQ(run.runs, 1u);
  EXPECT_EQ(run.literals + run.copies, 0u);

  // The literal takes 1 byte and the copy 2, so 3 token bytes stand against 4 for a run of 19.
  const auto copy = ReferenceUnpackBlock(PackBlock(Repeat(5, 19)));
  EXPECT_EQ(copy.literals, 1u);
  EXPECT_EQ(copy.copies, 1u);
  EXPECT_EQ(copy.runs, 0u);
}

TEST(PackBlock, StartsANewFlagWordBeforeThe17thToken) {
  // Distinct bytes can only be literals: one byte per token.
  std::vector<uint8_t> sixteen(16), seventeen(17);
  // The largest value is 16 * 13 + 1 = 209, so nothing wraps at 256 and no byte repeats.
  for (size_t i = 0; i < seventeen.size(); ++i) seventeen[i] = static_cast<uint8_t>(i * 13 + 1);
  std::copy_n(seventeen.begin(), 16, sixteen.begin());

  const auto block16 = PackBlock(sixteen);
  // One marker byte, one flag word of 2 bytes and 16 literals make 19; a full flag word must not
  // bring an unused one after it.
  EXPECT_EQ(block16.size(), 1u + 2 + 16);
  const auto block17 = PackBlock(seventeen);
  // The 17th literal adds its own flag word: 19 + 2 + 1 = 22. This is an ASSERT because the checks
  // below index up to byte 21.
  ASSERT_EQ(block17.size(), 1u + 2 + 16 + 2 + 1);
  EXPECT_EQ(block17[0], kPackedBlockMarker);
  EXPECT_EQ(block17[19], 0);  // the second flag word, all literals
  EXPECT_EQ(block17[20], 0);
  EXPECT_EQ(block17[21], seventeen[16]);
  EXPECT_EQ(ReferenceUnpackBlock(block17).output, seventeen);
}

TEST(PackBlocks, StoresWhatPackingCannotShrink) {
  const auto noise = Noise(1000, 21);
  const auto packed = PackBlocks(noise);
  const auto blocks = ReferenceUnpackBlocks(packed);
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_TRUE(blocks[0].stored);
  // The length word, the marker and the data. Written as literals, the same bytes would also need
  // 63 flag words, or 126 more bytes.
  EXPECT_EQ(packed.size(), 2u + 1 + 1000);

  // A stored block's bytes hold at most 19999 data bytes plus its marker.
  const auto big = ReferenceUnpackBlocks(PackBlocks(Noise(45000, 22)));
  ASSERT_EQ(big.size(), 3u);
  EXPECT_TRUE(big[0].stored);
  EXPECT_EQ(big[0].output.size(), 19999u);
  EXPECT_EQ(big[1].output.size(), 19999u);
  // The rest is 45000 - 39998 = 5002 bytes.
  EXPECT_EQ(big[2].output.size(), 45000u - 2 * 19999);
}

TEST(PackBlocks, PacksWhatShrinksAndStoresTheRestBlockByBlock) {
  // The zeroes fill the first block's output exactly, so the noise starts a block of its own and
  // the choice to store it leaves the first one packed.
  const auto data = Join({Repeat(0, 20000), Noise(500, 23)});
  const auto blocks = ReferenceUnpackBlocks(PackBlocks(data));
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_FALSE(blocks[0].stored);
  EXPECT_EQ(blocks[0].output.size(), 20000u);
  EXPECT_TRUE(blocks[1].stored);
  EXPECT_EQ(Concatenate(blocks), data);
}

TEST(PackBlock, RefusesMoreThanOneBlockOfOutput) {
  // Zeroes pack into very few bytes, so the refusal can only come from the output length.
  EXPECT_THROW(PackBlock(Repeat(0, kMaxBlockOutput + 1)), std::invalid_argument);
}

}  // namespace
}  // namespace kalvero::artwork::fonts
