// The digest of a file, read a piece at a time, is the digest of its bytes.
#include "host/session/frame_digests.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "tests/support/temp_dir.h"

namespace kalvero::host {
namespace {

TEST(DigestOfFileTest, IsTheDigestOfTheWholeFileWhateverItsLength) {
  kalvero::testing::TempDir dir("digest");
  // Around the 64-byte blocks and the pieces the file is read in.
  for (size_t size : {0, 1, 63, 64, 65, 65535, 65536, 65537, 3 * 65536 + 7, 1 << 20}) {
    SCOPED_TRACE(size);
    std::vector<char> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 131 + i / 7);
    const auto path = dir / "file.bin";
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(size));
    EXPECT_EQ(DigestOfFile(path), Digest(bytes.data(), bytes.size()));
  }
  EXPECT_EQ(DigestOfFile(dir / "missing.bin"), std::nullopt);
}

}  // namespace
}  // namespace kalvero::host
