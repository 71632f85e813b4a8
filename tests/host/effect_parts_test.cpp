// What every effect part of the show does when no resident player answers:
// it ends at once with exit code 1 and leaves the machine as it found it.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "host/session/show_programs.h"
#include "loader/option_file.h"
#include "platform/dos.h"
#include "platform/program.h"
#include "support/ascii.h"
#include "tests/support/part_run.h"

namespace kalvero::host {
namespace {

namespace fs = std::filesystem;
using testing::PartRun;
using testing::PartRunner;

TEST(EffectPartsTest, WithoutAPlayerEachEndsAtOnceWithExitCode1AndChangesNothing) {
  ProgramRegistry registry;
  RegisterShowPrograms(registry);
  int parts = 0;
  for (const ProgramInfo& info : registry.all()) {
    if (info.kind != ProgramKind::kEffectPart) continue;
    SCOPED_TRACE(info.id);
    ++parts;
    PartRunner runner(info);
    // The show's own files: a part that looked at its data before the
    // player would find it.
    fs::copy(fs::path(KALVERO_BINARY_DIR) / "show", runner.dirs.show(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    if (info.setsNoMode) runner.StartInMode13();
    const testing::MachineSnapshot before = testing::TakeSnapshot(runner.pc);
    const int blocks = runner.pc.dos().BlockCount();
    const uint16_t free = runner.pc.dos().FreeParagraphs();
    const VirtualTime start = runner.pc.Now();

    const PartRun run = runner.Run(std::nullopt);

    EXPECT_EQ(run.outcome.exitCode, 1);
    EXPECT_FALSE(run.outcome.runError);
    EXPECT_TRUE(run.outcome.vectorsLeftHooked.empty());
    EXPECT_TRUE(testing::TakeSnapshot(runner.pc) == before);
    EXPECT_EQ(runner.pc.dos().BlockCount(), blocks);
    EXPECT_EQ(runner.pc.dos().FreeParagraphs(), free);
    EXPECT_LT(run.end - start, kMillisecond);
  }
  EXPECT_EQ(parts, 8) << "the show's eight effect parts";
}

// A part registered but not in the order would never run; a step of the order
// no part is registered as would end the show there.
TEST(EffectPartsTest, TheRegisteredPartsAreTheStepsOfTheShowsOrder) {
  ProgramRegistry registry;
  RegisterShowPrograms(registry);
  std::set<std::string> parts, steps;
  for (const ProgramInfo& info : registry.all()) {
    if (info.kind == ProgramKind::kEffectPart) parts.insert(ascii::Upper(info.fileName));
  }
  for (const loader::ShowStep& step : loader::kShowOrder) steps.insert(ascii::Upper(step.fileName));
  EXPECT_EQ(parts, steps);
  EXPECT_EQ(steps.size(), loader::kShowOrder.size()) << "a part twice in the order";
}

}  // namespace
}  // namespace kalvero::host
