/*
 * Checks a read of part of a file into DOS memory, run inside a DOS program so that a failure
 * shows up as that program's run-time error. The fixture writes a file of computable bytes and
 * fills the target segment with a guard value. One test compares the bytes read, and a table of
 * cases covers the ways the read can fail.
 */
#include "runtime/screen/container_block.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/machine.h"
#include "tests/support/test_program.h"

namespace kalvero::runtime {
namespace {

constexpr uint32_t kFileSize = 70000;
constexpr uint16_t kBuffer = 0x3000;

class ReadContainerBlockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pc_.dos().SetRoots(dirs_.show(), dirs_.driveC());
    std::string file(kFileSize, '\0');
    for (uint32_t i = 0; i < kFileSize; ++i) file[i] = static_cast<char>(FileByte(i));
    dirs_.WriteShowFile("KALVERO.EXE", file);
    // The whole 64 KB segment gets the guard value, so a byte written past the requested length
    // shows.
    pc_.memory().Fill({kBuffer, 0}, 0xEE, 0x10000);
  }

  // The second term shifts the pattern by one every 256 bytes: byte 0 is 0, while byte 256 is 1792
  // + 1, which is 1 in 8 bits.
  static uint8_t FileByte(uint32_t i) { return static_cast<uint8_t>(i * 7 + i / 256); }

  testing::ProgramOutcome Read(std::string_view name, uint32_t offset, uint16_t length,
                               int* openAfter = nullptr) {
    return testing::RunAsProgram(pc_, [&](Machine& pc) {
      ReadContainerBlock(pc, name, offset, {kBuffer, 0}, length);
      if (openAfter) *openAfter = pc.dos().files().openCount();
    });
  }

  // Declared before the machine, so the directories are removed only after the machine is
  // destroyed.
  testing::TempDirs dirs_;
  Machine pc_;
};

TEST_F(ReadContainerBlockTest, ReadsTheBlockAtTheOffsetAndClosesTheFile) {
  // Beyond 65535, where the offset's high word counts.
  constexpr uint32_t kOffset = 65536 + 300;
  constexpr uint16_t kLength = 1000;
  // Stays -1 if the program ends before the count is taken, so an early end can't pass for zero
  // open files.
  int openAfter = -1;
  const auto outcome = Read("kalvero.exe", kOffset, kLength, &openAfter);
  ASSERT_FALSE(outcome.runError) << outcome.output;
  EXPECT_EQ(openAfter, 0);
  for (uint16_t i = 0; i < kLength; ++i) {
    ASSERT_EQ(pc_.memory().Read8({kBuffer, i}), FileByte(kOffset + i)) << "byte " << i;
  }
  EXPECT_EQ(pc_.memory().Read8({kBuffer, kLength}), 0xEE) << "nothing past the length";
}

struct ErrorCase {
  const char* name;
  const char* file;
  bool readOnly;
  uint32_t offset;
  uint16_t length;
  std::optional<uint16_t> runError;
};

class ReadContainerBlockErrorTest : public ReadContainerBlockTest,
                                    public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(ReadContainerBlockErrorTest, EndsTheProgramWithTheRunTimeError) {
  const ErrorCase& c = GetParam();
  if (c.readOnly) ::chmod((dirs_.show() / "KALVERO.EXE").c_str(), 0444);
  const auto outcome = Read(c.file, c.offset, c.length);
  EXPECT_EQ(outcome.runError, c.runError);
  if (c.runError) {
    EXPECT_EQ(outcome.output, "Runtime error " + std::to_string(*c.runError) + "\r\n");
  }
}

// The reads of 10 bytes bracket the end of the file: from 69990 they finish exactly at 70000 and
// succeed, from 69991 only 9 bytes are left and error 100 follows.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadContainerBlockErrorTest,
    ::testing::Values(ErrorCase{"Missing", "OTHER.EXE", false, 0, 10, 2},
                      // Read/write access even though only read is needed.
                      ErrorCase{"ReadOnly", "KALVERO.EXE", true, 0, 10, 5},
                      ErrorCase{"OneByteShort", "KALVERO.EXE", false, kFileSize - 9, 10, 100},
                      ErrorCase{"OffsetPastTheEnd", "KALVERO.EXE", false, kFileSize + 5, 10, 100},
                      ErrorCase{"ExactlyToTheEnd", "KALVERO.EXE", false, kFileSize - 10, 10,
                                std::nullopt}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace kalvero::runtime
