// A default circuit loaded as the race loads it: built by the circuit builder, written into a
// data root and read back through LoadWorld.
#pragma once

#include <cstdint>
#include <string>

#include "tests/support/data_root_pool.h"

namespace testing_support {

// A data root with a pool in which one default circuit at a time is loaded.
class DefaultCircuitTest : public DataRootPoolTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Builds and loads circuit `id` on hard, dry (GameVars.Circuit set); false with the reason.
    bool LoadDefaultCircuit(int32_t id, std::string& error);
};

}  // namespace testing_support
