// The texture index writer: the same bytes as the game's own index dump.
#include "tools/texture_index_writer.h"

#include <gtest/gtest.h>


#include "host/files.h"
#include "platform/texture_space.h"
#include "tests/support/support.h"

namespace {

TEST(TextureIndexWriter, WritesWhatTheGamesDumpWrites) {
    testing_support::TempDir dir;
    host::SetDataRoot(dir.path());
    OpenTextureDump("dump.tex");
    WriteTextureDumpRecord("KERBSTON", 0x1234, 8);
    WriteTextureDumpRecord("A", 300, 0);
    CloseTextureDump();
    host::SetDataRoot(".");
    const std::vector<uint8_t> dumped = testing_support::ReadFileBytes(dir.File("dump.tex"));

    const uint64_t kerbston = 0x4E4F54534252454Bull;  // "KERBSTON", first byte lowest
    const std::vector<uint8_t> built =
        tools::BuildTextureIndex({{kerbston, 0x1234, 8}, {'A', 300, 0}});
    EXPECT_EQ(built.size(), 3u * TEXTURE_INDEX_RECORD);
    EXPECT_EQ(built, dumped);
}

}  // namespace
