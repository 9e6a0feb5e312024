// A fixture for tests of the game's loaders: a data root in a fresh directory, the debug text
// collected, and a memory pool.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/support.h"

namespace testing_support {

class DataRootPoolTest : public ::testing::Test {
protected:
    // From the test's SetUp: the data root in dir, the debug text into messages, the path buffer
    // at its default size and a fresh pool of poolKb kilobytes.
    void StartPool(uint32_t poolKb);
    // From the test's TearDown: the debug text and data root back to their defaults, the pool
    // closed (with anything a test left open) and forgotten.
    void StopPool();
    // True when the debug text held exactly this line.
    bool Logged(const std::string& text) const { return HasLine(messages, text); }

    TempDir dir;
    std::vector<uint8_t> pool;
    std::vector<std::string> messages;
};

// The same with the texture work memory and fresh texture pages and table, for loaders that
// bring in textures.
class TexturePoolTest : public DataRootPoolTest {
protected:
    // StartPool, then the texture memory, pages and table set up and texture loading open.
    void StartTexturePool(uint32_t poolKb);
    // The texture table freed and the pages back without work memory, then StopPool.
    void StopTexturePool();

    std::vector<uint8_t> textureMemory;
};

}  // namespace testing_support
