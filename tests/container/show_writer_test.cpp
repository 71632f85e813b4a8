#include "container/show_writer.h"

#include <gtest/gtest.h>
#include <xmp.h>

#include <set>

#include "artwork/music/protracker.h"
#include "artwork/pictures/picture_codec.h"
#include "container/blob_checks.h"
#include "container/layout.h"
#include "container/stand_ins.h"
#include "platform/program.h"
#include "tests/container/test_files.h"

namespace kalvero::container {

// GoogleTest finds this through the namespace of BlobEntry, so it has to stay outside the unnamed
// namespace; without it a failing parameter would be printed as raw bytes.
void PrintTo(const BlobEntry& entry, std::ostream* os) {
  *os << entry.name;
}

namespace {

using testing::BuiltShow;
using testing::ReadBytes;
using testing::ScratchDir;

// Pairs a file name with the id expected inside that file. The order counts, because the
// ShowProgramFiles test compares its result with this table index by index.
const std::vector<std::pair<std::string, std::string>> kReleaseFiles = {
    {"KALVERO.EXE", "loader"},    {"KALVERO.000", "setup"},     {"KALVERO.001", "title"},
    {"KALVERO.002", "cube"},      {"KALVERO.003", "tunnel"},    {"KALVERO.004", "plasma"},
    {"KALVERO.005", "emblem"},    {"KALVERO.006", "landscape"}, {"KALVERO.007", "morph"},
    {"KALVERO.008", "textpages"}, {"KALVERO.DVT", "player"},
};

std::set<std::string> FilesIn(const std::filesystem::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

std::set<std::string> ReleaseFileNames() {
  std::set<std::string> names;
  for (const auto& [file, id] : kReleaseFiles) names.insert(file);
  return names;
}

TEST(BuiltShow, HoldsTheTenProgramsAndThePlayerEachNamingItsProgram) {
  for (const auto& [file, id] : kReleaseFiles) {
    const auto bytes = ReadBytes(BuiltShow() / file);
    // The size check is fatal because the next two lines index the bytes.
    ASSERT_GE(bytes.size(), 2u) << file;
    EXPECT_EQ(bytes[0], 'M') << file;
    EXPECT_EQ(bytes[1], 'Z') << file;
    EXPECT_EQ(FindProgramTag(bytes), id) << file;
  }
}

TEST(BuiltShow, ContainerHoldsAValidBlobAtEveryPlace) {
  const auto file = ReadBytes(BuiltShow() / "KALVERO.EXE");
  ASSERT_EQ(file.size(), kContainerSize);
  for (const BlobEntry& entry : kContainerLayout) {
    // The span has exactly the stored size, so a blob that is valid only with its neighbour's
    // bytes would fail.
    EXPECT_EQ(CheckBlob(entry, std::span(file).subspan(entry.offset, entry.storedSize)), "")
        << entry.name;
  }
}

TEST(BuiltShow, LoaderHeaderMakesDosLoadOnlyTheImage) {
  const auto file = ReadBytes(BuiltShow() / "KALVERO.EXE");
  ASSERT_GE(file.size(), 6u);
  const unsigned lastPageBytes = file[2] | file[3] << 8, pages = file[4] | file[5] << 8;
  // DOS takes the image size from the header, in 512-byte pages with the last one partly used: 3
  // pages with 100 bytes in the last make 2 * 512 + 100 = 1124. Whatever lies beyond that is not
  // loaded, which lets the blobs follow the loader in one file.
  EXPECT_EQ((pages - 1) * 512 + lastPageBytes, kLoaderImageSize);
}

TEST(BuiltShow, PicturesDecodeTheSameFromTheReadersLongerRead) {
  const auto file = ReadBytes(BuiltShow() / "KALVERO.EXE");
  ASSERT_EQ(file.size(), kContainerSize);
  for (const BlobEntry& entry : kContainerLayout) {
    if (entry.format != BlobFormat::kPicture) continue;
    const auto exact =
        artwork::DecodePicture(std::span(file).subspan(entry.offset, entry.storedSize));
    const auto asRead =
        artwork::DecodePicture(std::span(file).subspan(entry.offset, entry.readLength));
    ASSERT_TRUE(exact && asRead) << entry.name;
    // The longer read ends in bytes of whatever follows the picture, so the decoder has to find
    // the end by itself and report the stored size, not the length it was given.
    EXPECT_EQ(asRead->storedSize, entry.storedSize) << entry.name;
    EXPECT_EQ(asRead->picture.pixels, exact->picture.pixels) << entry.name;
    EXPECT_EQ(asRead->picture.palette, exact->picture.palette) << entry.name;
  }
}

// A run of the show leaves its option file in the built directory, so
// "nothing else" is checked on fresh directories.
TEST(ShowWriter, TwoRunsWriteTheSameElevenFilesByteForByteAsTheBuild) {
  ScratchDir first, second;
  const ShowInputs inputs = ReadShowInputs(KALVERO_SHOW_INPUTS);
  WriteShowDirectory(first.path(), inputs);
  WriteShowDirectory(second.path(), inputs);
  ASSERT_EQ(FilesIn(first.path()), ReleaseFileNames());
  ASSERT_EQ(FilesIn(second.path()), ReleaseFileNames());
  for (const std::string& name : ReleaseFileNames()) {
    const auto bytes = ReadBytes(first.path() / name);
    // Two runs in separate directories show up anything that varies between runs, such as a time
    // written into a file; the next line ties both to the build's output.
    EXPECT_EQ(bytes, ReadBytes(second.path() / name)) << name;
    EXPECT_EQ(bytes, ReadBytes(BuiltShow() / name)) << name;
  }
}

class StandInTest : public ::testing::TestWithParam<BlobEntry> {};

TEST_P(StandInTest, IsAValidBlobOfTheExactSize) {
  // CheckBlob also rejects a wrong length, so the empty result covers the size as well as the
  // content.
  EXPECT_EQ(CheckBlob(GetParam(), MakeStandIn(GetParam())), "");
}

std::vector<BlobEntry> BlobsWithStandIns() {
  std::vector<BlobEntry> entries;
  for (const BlobEntry& e : kContainerLayout) {
    if (e.format != BlobFormat::kLoaderImage) entries.push_back(e);
  }
  return entries;
}

// Blob names become test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Blobs, StandInTest, ::testing::ValuesIn(BlobsWithStandIns()),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(StandIn, ModulesLoadInAPlayerAndHoldNoNotes) {
  for (std::string_view name : {"module1", "module2", "module3"}) {
    std::vector<uint8_t> module = MakeStandIn(Blob(name));
    xmp_context context = xmp_create_context();
    ASSERT_EQ(xmp_load_module_from_memory(context, module.data(), static_cast<long>(module.size())),
              0)
        << name;
    xmp_module_info info;
    xmp_get_module_info(context, &info);
    // The expected channel count comes from the layout's signature, so the player library and the
    // project's own reading of it must agree.
    const int channels = music::ChannelsOfSignature(Blob(name).signature);
    EXPECT_EQ(info.mod->chn, channels) << name;
    // info.mod points to data owned by the context, so it is read before the release; the module
    // is released before its context is freed.
    xmp_release_module(context);
    xmp_free_context(context);
    const size_t patternBytes = music::PatternBytes(channels);
    const auto patterns = module.begin() + music::kHeaderBytes;
    // The first pattern follows the header directly, and an all-zero cell carries no note, sample
    // or effect.
    EXPECT_TRUE(std::all_of(patterns, patterns + static_cast<long>(patternBytes), [](uint8_t b) {
      return b == 0;
    })) << name;
  }
}

TEST(BuildContainer, FillsEveryUnregisteredPlaceWithAStandIn) {
  // With an empty blob map, everything except the loader has to come from MakeStandIn.
  const auto file = BuildContainer({}, "loader");
  ASSERT_EQ(file.size(), kContainerSize);
  for (const BlobEntry& entry : kContainerLayout) {
    const auto stored = std::span(file).subspan(entry.offset, entry.storedSize);
    EXPECT_EQ(CheckBlob(entry, stored), "") << entry.name;
    if (entry.format != BlobFormat::kLoaderImage) {
      EXPECT_TRUE(std::ranges::equal(stored, MakeStandIn(entry))) << entry.name;
    }
  }
  EXPECT_EQ(FindProgramTag(file), "loader");
}

TEST(BuildContainer, RefusesBadBlobsByName) {
  struct Case {
    std::string label;
    std::string blob;
    std::vector<uint8_t> bytes;
    std::string message;
  };
  std::vector<uint8_t> wrongSignature = MakeStandIn(Blob("module2"));
  wrongSignature[player::module_layout::kSignatureAt] = 'X';
  // Size and signature stay valid here, so the refusal must come from adding up the lengths in the
  // module's header.
  std::vector<uint8_t> longerThanItsHeader = MakeStandIn(Blob("module3"));
  // The sample shrinks, the blob does not.
  longerThanItsHeader[player::module_layout::SampleHeaderAt(0) +
                      player::module_layout::kSampleLengthAt] = 0;
  std::vector<uint8_t> truncatedPicture(Blob("title_logo").storedSize, 0);  // single pixels run out
  std::vector<uint8_t> wrongMesh = MakeStandIn(Blob("morph_end_mesh"));
  // Byte 16 is the first count, straight after the 16-byte signature.
  wrongMesh[16] = 4;
  const std::vector<Case> cases = {
      {"short", "title_logo", std::vector<uint8_t>(5025, 0), "blob title_logo: 5025 bytes"},
      {"signature", "module2", wrongSignature, "blob module2: signature"},
      {"moduleLength", "module3", longerThanItsHeader,
       "blob module3: bytes after the module's last sample"},
      {"picture", "title_logo", truncatedPicture, "blob title_logo: does not decode"},
      {"mesh", "morph_end_mesh", wrongMesh, "blob morph_end_mesh: mesh is not 3 x 4"},
      {"unknown", "module4", std::vector<uint8_t>(10, 0), "blob module4 has no place"},
  };
  // A container is built with one bad blob at a time, and the message must name that blob, so a
  // refusal for some other reason does not pass.
  for (const Case& c : cases) {
    try {
      BuildContainer({{c.blob, c.bytes}}, "loader");
      ADD_FAILURE() << c.label << ": accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
          << c.label << ": " << e.what();
    }
  }
}

TEST(ShowProgramFiles, AreTheRegisteredProgramsWhenTheyHoldTheLoaderAndEveryPart) {
  std::vector<ProgramFileEntry> release;
  for (const auto& [file, id] : kReleaseFiles) release.push_back({file, id});
  auto without = [&](std::string_view file) {
    std::vector<ProgramFileEntry> programs;
    for (const ProgramFileEntry& p : release) {
      if (p.fileName != file) programs.push_back(p);
    }
    return programs;
  };
  auto with = [&](ProgramFileEntry extra) {
    std::vector<ProgramFileEntry> programs = release;
    programs.push_back(extra);
    return programs;
  };

  const auto files = ShowProgramFiles(with({"KALVERO.009", "extra"}));
  ASSERT_EQ(files.size(), release.size() + 1);
  for (size_t i = 0; i < release.size(); ++i) {
    EXPECT_EQ(files[i].fileName, release[i].fileName);
    EXPECT_EQ(files[i].id, release[i].id);
  }

  struct Case {
    std::vector<ProgramFileEntry> registered;
    std::string_view error;
  };
  for (const Case& c : {
           Case{without("KALVERO.EXE"), "no program is registered as KALVERO.EXE"},
           Case{without("KALVERO.005"), "KALVERO.005 is a part of the show's order"},
           Case{without("KALVERO.008"), "KALVERO.008 is a part of the show's order"},
           Case{with({"kalvero.004", "plasma2"}), "more than one program is registered as"},
       }) {
    try {
      ShowProgramFiles(c.registered);
      ADD_FAILURE() << "accepted, expected: " << c.error;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
    }
  }
}

TEST(ReadShowInputs, ReadsBlobsAndProgramsAndNamesABadLine) {
  ScratchDir dir;
  const auto list = dir.path() / "inputs.txt";
  // The path runs to the end of the line, spaces included, and the blank line is skipped. The
  // temporary stream closes at the end of the statement, so the text is on disk before it is read.
  std::ofstream(list)
      << "blob title_logo /a path/with spaces/logo.bin\n\nprogram KALVERO.004 plasma\n";
  const ShowInputs inputs = ReadShowInputs(list);
  ASSERT_EQ(inputs.blobFiles.size(), 1u);
  EXPECT_EQ(inputs.blobFiles.at("title_logo"), "/a path/with spaces/logo.bin");
  ASSERT_EQ(inputs.programs.size(), 1u);
  EXPECT_EQ(inputs.programs[0].fileName, "KALVERO.004");
  EXPECT_EQ(inputs.programs[0].id, "plasma");

  std::ofstream(list) << "blob title_logo /x\nprogramme KALVERO.004 plasma\n";
  try {
    ReadShowInputs(list);
    ADD_FAILURE() << "accepted a bad line";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(":2:"), std::string::npos) << e.what();
  }
}

TEST(WriteShowDirectory, ReportsAMissingBlobFile) {
  ScratchDir dir;
  ShowInputs inputs;
  inputs.blobFiles["module1"] = dir.path() / "missing.mod";
  EXPECT_THROW(WriteShowDirectory(dir.path() / "show", inputs), std::runtime_error);
}

}  // namespace
}  // namespace kalvero::container
