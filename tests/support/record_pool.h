// A fixture for tests of the front end's tables and buttons: a zeroed working record and a fresh
// memory pool, both dropped again after the test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/game_record.h"

namespace testing_support {

class RecordPoolTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::vector<uint8_t> pool_;
    GameRecord record_{};
};

}  // namespace testing_support
