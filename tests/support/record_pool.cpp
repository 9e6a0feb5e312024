/*
 * Points the global Record and the memory pool at fixture members, and unhooks both before those
 * members die.
 */
#include "tests/support/record_pool.h"

#include "platform/memory_pool.h"

namespace testing_support {

void RecordPoolTest::SetUp() {
    pool_.assign(64 * 1024, 0);
    InitMemoryPool(pool_.data(), 64);
    record_ = GameRecord{};
    Record = &record_;
}

void RecordPoolTest::TearDown() {
    Record = nullptr;
    ForgetMemoryPool();
}

}  // namespace testing_support
