/*
 * Feeds hand-made blocks to a BlockUnpacker and compares the bytes that arrive in simulated DOS
 * memory. PackedBlock and Stored make single blocks, Sequence puts the length words in front, and
 * the fixture allocates a target, runs the unpacker and returns what was written. Such a run also
 * checks that nothing past the target's size was touched and that the heap is as free as before.
 * The last test runs the unpacker in a program with a nearly full heap, to see it end with a run
 * error.
 */
#include "runtime/text/block_unpacker.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/machine.h"

namespace kalvero::runtime {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint8_t kPackedMarker = 64;

// Token writer for hand-made packed blocks: flag words are inserted before
// every 16 tokens and patched as tokens are added.
class PackedBlock {
 public:
  PackedBlock() { bytes_.push_back(kPackedMarker); }
  PackedBlock& Literal(uint8_t b) { return Token(false, {b}); }
  // The distance takes 12 bits and length - 3 takes four, so lengths run from 3 to 18: Copy(16, 4)
  // becomes the bytes 1, 1. The distance must be at least 1, because 0 is what marks a run.
  PackedBlock& Copy(uint16_t distance, uint8_t length) {
    return Token(true, {static_cast<uint8_t>(distance >> 4),
                        static_cast<uint8_t>(((distance & 15) << 4) | (length - 3))});
  }
  // Run of 16..4111 bytes.
  PackedBlock& Run(uint8_t value, uint16_t count) {
    // The count is stored less 16 in 12 bits: 4111 becomes 4095, written as 0, 15, 255 and then
    // the value. The 15 stays below the distance bits of the second byte, so the distance reads as
    // 0.
    const uint16_t r = static_cast<uint16_t>(count - 16);
    return Token(true, {0, static_cast<uint8_t>(r >> 8), static_cast<uint8_t>(r), value});
  }
  Bytes bytes() const { return bytes_; }

 private:
  PackedBlock& Token(bool flag, std::initializer_list<uint8_t> token) {
    // A flag word is added only with the first token that needs it, so 16 tokens have one and a
    // block without tokens is the marker alone.
    if (tokens_ % 16 == 0) {
      flagAt_ = bytes_.size();
      bytes_.push_back(0);
      bytes_.push_back(0);
    }
    if (flag) {
      // The first token of a group has bit 15, the sixteenth bit 0. The word goes high byte first,
      // unlike the length words in Sequence.
      const uint16_t bit = static_cast<uint16_t>(0x8000 >> (tokens_ % 16));
      bytes_[flagAt_] |= static_cast<uint8_t>(bit >> 8);
      bytes_[flagAt_ + 1] |= static_cast<uint8_t>(bit);
    }
    bytes_.insert(bytes_.end(), token);
    ++tokens_;
    return *this;
  }
  Bytes bytes_;
  size_t flagAt_ = 0;
  int tokens_ = 0;
};

Bytes Stored(const Bytes& data) {
  Bytes b{128};
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

// A sequence of blocks, each behind its length word.
Bytes Sequence(const std::vector<Bytes>& blocks) {
  Bytes out;
  for (const Bytes& b : blocks) {
    out.push_back(static_cast<uint8_t>(b.size()));
    out.push_back(static_cast<uint8_t>(b.size() >> 8));
    out.insert(out.end(), b.begin(), b.end());
  }
  return out;
}

Bytes Repeat(uint8_t v, size_t n) {
  return Bytes(n, v);
}
Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class BlockUnpackerTest : public ::testing::Test {
 protected:
  static constexpr uint8_t kSentinel = 0xEE;

  // Unpacks `source` into a fresh heap block of `size` bytes, with sentinel
  // bytes behind it that must survive.
  Bytes Unpack(const Bytes& source, uint32_t size, uint16_t header = 0) {
    return UnpackWithLength(source, static_cast<uint16_t>(source.size()), size, header);
  }
  Bytes UnpackWithLength(const Bytes& source, uint16_t total, uint32_t size, uint16_t header = 0) {
    // Rounded up to whole paragraphs with at least 16 bytes to spare: size 100 gives 8 paragraphs,
    // so 28 sentinel bytes.
    const uint32_t paragraphs = (size + 16 + 15) / 16;
    auto block = pc.dos().Allocate(static_cast<uint16_t>(paragraphs));
    EXPECT_TRUE(block.ok());
    FarPtr dst{block.value, 0};
    pc.memory().Fill(dst, kSentinel, paragraphs * 16);
    // Counted after the target is allocated, so a difference can only come from the unpacker.
    const uint16_t freeBefore = pc.dos().FreeParagraphs();
    written = unpacker.UnpackBlocks(source, dst, total, header, size);
    EXPECT_EQ(pc.dos().FreeParagraphs(), freeBefore) << "work buffers not given back";
    Bytes all(paragraphs * 16);
    pc.memory().ReadBlock(dst, all.data(), all.size());
    // Starts at size and not at written: bytes inside the target that were left unfilled are not
    // looked at.
    for (size_t i = size; i < all.size(); ++i) {
      EXPECT_EQ(all[i], kSentinel) << "byte " << i << " past the destination was written";
    }
    pc.dos().Free(block.value);
    all.resize(written);
    return all;
  }

  Machine pc;
  BlockUnpacker unpacker{pc};
  uint32_t written = 0;
};

struct TokenCase {
  std::string name;
  Bytes block;
  Bytes expected;
};

TEST_F(BlockUnpackerTest, TokensOfOneBlock) {
  // A copy may reach into bytes it is itself producing, so it has to go forward byte by byte:
  // after 1, 2 a copy with D=2 and L=5 adds 1, 2, 1, 2, 1. Moving the five bytes at once would
  // read output that is not there yet.
  const std::vector<TokenCase> cases = {
      {"stored block of n bytes yields n - 1", Stored({1, 2, 3, 4}), {1, 2, 3, 4}},
      {"stored block of one byte yields nothing", Stored({}), {}},
      {"literals", PackedBlock().Literal(7).Literal(8).Literal(9).bytes(), {7, 8, 9}},
      {"copy D=1 L=18 repeats the last byte", PackedBlock().Literal(5).Copy(1, 18).bytes(),
       Repeat(5, 19)},
      {"overlapping copy D=2 L=5",
       PackedBlock().Literal(1).Literal(2).Copy(2, 5).bytes(),
       {1, 2, 1, 2, 1, 2, 1}},
      {"copy D=3 L=3 from further back",
       PackedBlock().Literal(1).Literal(2).Literal(3).Literal(4).Copy(3, 3).bytes(),
       {1, 2, 3, 4, 2, 3, 4}},
      {"run with d2=0 c=0 gives 16 bytes", PackedBlock().Run(9, 16).bytes(), Repeat(9, 16)},
      {"run with d2=15 c=255 gives 4111 bytes", PackedBlock().Run(3, 4111).bytes(),
       Repeat(3, 4111)},
      {"only a flag word", PackedBlock().bytes(), {}},
  };
  for (const TokenCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Unpack(Sequence({c.block}), 20000), c.expected);
  }
}

TEST_F(BlockUnpackerTest, FlagWordBeforeEverySeventeenthToken) {
  PackedBlock sixteen;
  Bytes expected;
  for (uint8_t i = 0; i < 16; ++i) {
    sixteen.Literal(i);
    expected.push_back(i);
  }
  // 16 literal tokens: one flag word, no second one.
  EXPECT_EQ(sixteen.bytes().size(), 1u + 2u + 16u);
  EXPECT_EQ(Unpack(Sequence({sixteen.bytes()}), 20000), expected);

  // The 17th token, a copy, takes bit 15 of a second flag word.
  PackedBlock seventeen = sixteen;
  // Goes back over all 16 bytes to the first one and fetches 0, 1, 2, 3. Its flag word sits at
  // byte 19, behind the marker, the first flag word and 16 literals.
  seventeen.Copy(16, 4);
  EXPECT_EQ(seventeen.bytes()[3 + 16], 0x80);
  EXPECT_EQ(Unpack(Sequence({seventeen.bytes()}), 20000), Concat(expected, {0, 1, 2, 3}));
}

TEST_F(BlockUnpackerTest, BlocksFollowOneAnotherAfterTheHeader) {
  // 20000 + 20000 + 7880 bytes, as the 28 x 38 font's glyphs are packed.
  PackedBlock full;
  for (int i = 0; i < 4; ++i) full.Run(static_cast<uint8_t>(i + 1), 4111);
  // 4 * 4111 = 16444, so this run of 3556 fills the block's output to 20000, the size of a work
  // buffer.
  full.Run(5, 20000 - 4 * 4111);
  Bytes header = {'h', 'e', 'a', 'd'};
  Bytes source = Concat(header, Sequence({full.bytes(), full.bytes(),
                                          PackedBlock().Run(6, 4111).Run(7, 7880 - 4111).bytes()}));
  // The total passed on includes the 4 header bytes. The positions checked below lie at block
  // edges, where a wrong carry-over of the output position would show.
  Bytes out = Unpack(source, 47880, 4);
  ASSERT_EQ(out.size(), 47880u);
  EXPECT_EQ(out[0], 1);
  EXPECT_EQ(out[19999], 5);
  EXPECT_EQ(out[20000], 1);
  EXPECT_EQ(out[40000], 6);
  EXPECT_EQ(out[47879], 7);
}

TEST_F(BlockUnpackerTest, StopsAtTheLengthGiven) {
  // The second block lies past the total length and is not read.
  Bytes source = Sequence({Stored({1, 2}), Stored({3, 4})});
  EXPECT_EQ(UnpackWithLength(source, 5, 100), (Bytes{1, 2}));
}

struct DamageCase {
  std::string name;
  Bytes source;
  uint16_t header;
  uint32_t destinationSize;
  Bytes expected;
};

TEST_F(BlockUnpackerTest, DamagedInputClampsAndStops) {
  Bytes longStored = Stored(Repeat(4, 30000));
  // A work buffer holds 20000 bytes. A stored block loses one of them to its marker and yields
  // 19999; the fifth run finds room for 3556; the copy starts at 19998 and gets 2 of its 18 bytes.
  // In the cut-off tokens the flag byte 0x40 marks the second token, so the literal before it
  // survives. A zero-length block is passed over and the next one is still read.
  const std::vector<DamageCase> cases = {
      {"zero-length block yields nothing",
       Concat(Sequence({Bytes{}}), Sequence({Stored({1})})),
       0,
       100,
       {1}},
      {"block longer than the data", Concat({5, 0}, Stored({1, 2})), 0, 100, {1, 2}},
      {"block longer than a work buffer", Sequence({longStored}), 0, 40000, Repeat(4, 19999)},
      {"stray byte after the last block", Concat(Sequence({Stored({1})}), {9}), 0, 100, {1}},
      {"header longer than the data", Sequence({Stored({1})}), 200, 100, {}},
      {"reference before the output start",
       Sequence({PackedBlock().Literal(1).Copy(2, 3).Literal(2).bytes()}),
       0,
       100,
       {1}},
      {"run past the work buffer",
       Sequence({PackedBlock()
                     .Run(1, 4111)
                     .Run(2, 4111)
                     .Run(3, 4111)
                     .Run(4, 4111)
                     .Run(5, 4111)
                     .Literal(6)
                     .bytes()}),
       0, 40000,
       Concat(Concat(Concat(Repeat(1, 4111), Repeat(2, 4111)),
                     Concat(Repeat(3, 4111), Repeat(4, 4111))),
              Repeat(5, 20000 - 4 * 4111))},
      {"copy past the work buffer",
       Sequence({PackedBlock()
                     .Run(1, 4111)
                     .Run(1, 4111)
                     .Run(1, 4111)
                     .Run(1, 4111)
                     .Run(1, 20000 - 4 * 4111 - 2)
                     .Copy(1, 18)
                     .Literal(6)
                     .bytes()}),
       0, 40000, Repeat(1, 20000)},
      {"copy token cut off", Sequence({Bytes{kPackedMarker, 0x40, 0, 1, 0}}), 0, 100, {1}},
      {"run token cut off", Sequence({Bytes{kPackedMarker, 0x40, 0, 1, 0, 0, 0}}), 0, 100, {1}},
      {"output larger than the destination",
       Sequence({Stored({1, 2, 3}), Stored({4, 5})}),
       0,
       4,
       {1, 2, 3, 4}},
  };
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Unpack(c.source, c.destinationSize, c.header), c.expected);
  }
}

// --- Heap overflow ------------------------------------------------------------

// Leaves `spare` paragraphs of heap free, then unpacks a small sequence.
uint16_t g_spareParagraphs = 0;

class TightHeapProgram : public Program {
 public:
  void Main(Machine& pc, std::string_view) override {
    Dos& dos = pc.dos();
    // The filler leaves g_spareParagraphs with control paragraphs included, and the one-paragraph
    // target then takes two of them. What remains decides how many work buffers fit.
    const uint16_t largest = dos.LargestFreeBlock();
    if (largest > g_spareParagraphs) {
      ASSERT_TRUE(dos.Allocate(static_cast<uint16_t>(largest - g_spareParagraphs)).ok());
    }
    auto target = dos.Allocate(1);
    ASSERT_TRUE(target.ok());
    Bytes source = Sequence({Stored({1, 2, 3})});
    BlockUnpacker unpacker(pc);
    unpacker.UnpackBlocks(source, {target.value, 0}, static_cast<uint16_t>(source.size()), 0, 16);
    dos.Halt(0);
  }
  uint16_t ImageParagraphs() const override { return 0x100; }
};

std::unique_ptr<Program> MakeTightHeapProgram() {
  return std::make_unique<TightHeapProgram>();
}

TEST(BlockUnpackerHeap, EndsWithHeapOverflowWhenAWorkBufferDoesNotFit) {
  const ProgramInfo info{"tight", "TIGHT.EXE", &MakeTightHeapProgram};
  struct Case {
    uint16_t spare;
    std::optional<uint16_t> runError;
  };
  const uint16_t buffer = BlockUnpacker::kWorkBufferParagraphs;
  // Room (each block with its control paragraph) for the target block plus:
  // nothing, one buffer, both buffers.
  for (const Case& c : {Case{2, 203}, Case{static_cast<uint16_t>(2 + buffer + 1), 203},
                        Case{static_cast<uint16_t>(2 + 2 * (buffer + 1)), std::nullopt}}) {
    SCOPED_TRACE(c.spare);
    Machine pc;
    std::string out;
    pc.dos().SetStdout([&](std::string_view text) { out += text; });
    pc.SetDiagnosticSink([](const std::string&) {});
    // Has to be set before ExecProgram, as the program reads it while running and its factory
    // takes no arguments.
    g_spareParagraphs = c.spare;
    EXPECT_EQ(pc.dos().ExecProgram(info, ""), 0);
    EXPECT_EQ(pc.dos().lastReport().runError, c.runError);
    if (c.runError) {
      // The run error also becomes the return code, and its message is all that the program
      // prints.
      EXPECT_EQ(pc.dos().ReturnCode(), 203);
      EXPECT_EQ(out, "Runtime error 203\r\n");
    } else {
      EXPECT_EQ(pc.dos().ReturnCode(), 0);
    }
  }
}

}  // namespace
}  // namespace kalvero::runtime
