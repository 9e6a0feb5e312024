// The memory pool and trash stack: rounding, resets, trash order, outside moves and exhaustion.
#include "platform/memory_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

#include "host/host.h"
#include "platform/replay.h"
#include "platform/resource_set.h"
#include "platform/screen_picture.h"
#include "tests/support/support.h"

namespace {

// The directory buffer takes 256 of the 65536 bytes, which leaves 65280 for the blocks growing up
// from the base and the trash growing down from the top. The byte counts expected in the tests
// rest on these sizes.
constexpr uint32_t POOL_KB = 64;
constexpr uint32_t POOL_BYTES = POOL_KB * 1024;
constexpr uint32_t DIRECTORY_BYTES = 256;

// Every test starts with a freshly set up pool that holds one trash block, the directory buffer,
// and with an empty message list.
class MemoryPoolTest : public ::testing::Test {
protected:
    void SetUp() override {
        host::SetDebugSink(testing_support::CollectDebugText, &messages);
        // Must be set before InitMemoryPool, which cuts the directory buffer from the top of the
        // pool with this size.
        PathBufferSize = DIRECTORY_BYTES;
        // The non-zero fill makes a later check for zeros prove that the pool was really cleared.
        buffer.assign(POOL_BYTES, 0xAA);
        InitMemoryPool(buffer.data(), POOL_KB);
        floor = Pool.TrashFloor;
        // Emptied last, so that a test counts only the messages it causes itself.
        messages.clear();
    }
    void TearDown() override {
        // The sink holds a pointer to this fixture's message list, so it is detached before the
        // list goes away.
        host::SetDebugSink(nullptr, nullptr);
        ForgetMemoryPool();
        PathBufferSize = DEFAULT_PATH_BUFFER_SIZE;
    }
    bool AllZero(const uint8_t* from, const uint8_t* to) const {
        return std::all_of(from, to, [](uint8_t b) { return b == 0; });
    }

    std::vector<uint8_t> buffer;
    std::vector<std::string> messages;
    uint8_t* floor = nullptr;  // below the directory buffer, the first trash block
};

TEST_F(MemoryPoolTest, InitTakesBufferClearsItAndRestartsTheFrameWords) {
    std::vector<uint8_t> other(POOL_BYTES, 0x55);
    uint8_t replay = 0;
    ReplayBuffer = &replay;
    // Both buffer words start as the opposite of what is expected below, so the checks pass only
    // if the set-up writes them.
    DisplayBuffer = 0;
    DrawBuffer = 1;
    FrameCounter = 77;
    SetResourceDir("INGAME");

    InitMemoryPool(other.data(), POOL_KB);

    EXPECT_EQ(Pool.Base, other.data());
    EXPECT_EQ(Pool.Size, POOL_BYTES);
    EXPECT_EQ(Pool.PoolTop, Pool.Base);
    EXPECT_EQ(Pool.CheckTop, Pool.Base);
    EXPECT_TRUE(AllZero(other.data(), other.data() + other.size()));
    // The directory buffer is the first trash block, right at the top.
    ASSERT_EQ(Pool.TrashCount, 1);
    EXPECT_EQ(PathBuffer, Pool.Base + POOL_BYTES - DIRECTORY_BYTES);
    EXPECT_EQ(Pool.TrashFloor, PathBuffer);
    EXPECT_EQ(ReplayBuffer, nullptr);
    EXPECT_EQ(DisplayBuffer, 1u);
    EXPECT_EQ(DrawBuffer, 0u);
    EXPECT_EQ(FrameCounter, 0u);
    EXPECT_STREQ(ResourceDir, "");
    // The pool still points into the local vector, so it must let go before that vector is
    // destroyed at the end of the test.
    ForgetMemoryPool();
}

TEST_F(MemoryPoolTest, ResetWithBaseZeroKeepsBufferFreesBothEndsAndZeroFills) {
    uint8_t* block = AllocMemory(1000);
    std::fill(block, block + 1000, uint8_t{0xEE});
    uint8_t* trash = AllocTrash(500);
    std::fill(trash, trash + 500, uint8_t{0xDD});

    // A null base with size 0 means a reset in place: the pool keeps the buffer and size it
    // already has.
    InitMemoryPool(nullptr, 0);

    EXPECT_EQ(Pool.Base, buffer.data());
    EXPECT_EQ(Pool.Size, POOL_BYTES);
    EXPECT_EQ(Pool.PoolTop, Pool.Base);
    EXPECT_EQ(Pool.TrashCount, 1);
    EXPECT_EQ(Pool.TrashFloor, floor);
    EXPECT_TRUE(AllZero(buffer.data(), buffer.data() + buffer.size()));
}

// The hand-over hook sees the old owner's blocks as they were: it runs before the reset clears
// them, once for every reset.
uint8_t* HandedBlock = nullptr;
// The hook is a plain function without arguments, so it leaves its findings in these globals for
// the test to read.
int HandOvers = 0;
bool BlockIntactAtHandOver = false;
void SeeTheOldBlock() {
    ++HandOvers;
    BlockIntactAtHandOver = HandedBlock != nullptr && HandedBlock[0] == 0x77;
}

TEST_F(MemoryPoolTest, TheHandOverHookRunsBeforeTheResetClearsThePool) {
    // The reset keeps the same buffer, so this pointer can still be read afterwards to see the
    // cleared byte.
    HandedBlock = AllocMemory(16);
    HandedBlock[0] = 0x77;
    HandOvers = 0;
    PoolHandOverHook = SeeTheOldBlock;
    InitMemoryPool(nullptr, 0);
    // Unhooked at once, because the set-up of later tests would call it too.
    PoolHandOverHook = nullptr;
    EXPECT_EQ(HandOvers, 1);
    EXPECT_TRUE(BlockIntactAtHandOver);
    EXPECT_EQ(HandedBlock[0], 0) << "and then the reset cleared it";
    HandedBlock = nullptr;
}

TEST_F(MemoryPoolTest, AllocMemoryRoundsUpToFourAndZeroTakesNothing) {
    const struct {
        uint32_t bytes;
        uint32_t advance;
    } cases[] = {{0, 0}, {1, 4}, {2, 4}, {3, 4}, {4, 4}, {5, 8}, {4095, 4096}};
    // The pool is not reset between cases: each block starts where the last one ended, and that
    // stays a multiple of four.
    for (const auto& c : cases) {
        uint8_t* before = Pool.PoolTop;
        EXPECT_EQ(AllocMemory(c.bytes), before) << c.bytes;
        EXPECT_EQ(Pool.PoolTop - before, c.advance) << c.bytes;
        EXPECT_EQ(Pool.CheckTop, Pool.PoolTop) << c.bytes;
    }
    EXPECT_TRUE(messages.empty());
}

TEST_F(MemoryPoolTest, TrashFreesNewestFirstAndClearsWhatItFrees) {
    uint8_t* a = AllocTrash(10);
    uint8_t* b = AllocTrash(4);
    // Ten bytes round up to 12, and trash is taken downwards from the floor.
    EXPECT_EQ(a, floor - 12);
    EXPECT_EQ(b, a - 4);
    EXPECT_EQ(Pool.TrashFloor, b);
    std::fill(b, floor, uint8_t{0x77});

    FreeTrash(a);  // not the newest: refused
    char expected[64];
    std::snprintf(expected, sizeof expected, "Cannot free trash value $%" PRIXPTR,
                  reinterpret_cast<uintptr_t>(a));
    EXPECT_EQ(messages, std::vector<std::string>{expected});
    // The directory buffer, a and b are all still held after the refusal.
    EXPECT_EQ(Pool.TrashCount, 3);
    EXPECT_EQ(Pool.TrashFloor, b);
    EXPECT_EQ(a[0], 0x77);

    FreeTrash(b);
    FreeTrash(a);
    EXPECT_EQ(Pool.TrashCount, 1);
    EXPECT_EQ(Pool.TrashFloor, floor);
    EXPECT_TRUE(AllZero(b, floor));
    EXPECT_EQ(messages.size(), 1u);

    // With no block held at all, freeing changes nothing.
    FreeTrash(PathBuffer);
    // The directory buffer is freed like any other trash block, so the floor rises to the very end
    // of the pool.
    EXPECT_EQ(Pool.TrashCount, 0);
    EXPECT_EQ(Pool.TrashFloor, Pool.Base + POOL_BYTES);
    FreeTrash(PathBuffer);
    EXPECT_EQ(Pool.TrashCount, 0);
    EXPECT_EQ(Pool.TrashFloor, Pool.Base + POOL_BYTES);
    EXPECT_EQ(messages.size(), 2u);
}

TEST_F(MemoryPoolTest, SetMemoryTopFreesBottomBlocksAndKeepsTrash) {
    uint8_t* first = AllocMemory(100);
    AllocMemory(200);
    uint8_t* trash = AllocTrash(40);

    // The first block began at the pool's base, so going back to it drops both the 100 and the 200
    // byte block.
    EXPECT_EQ(SetMemoryTop(first), first);
    EXPECT_EQ(Pool.PoolTop, first);
    EXPECT_EQ(Pool.CheckTop, first);
    EXPECT_EQ(Pool.TrashCount, 2);
    // Entry 0 is the directory buffer.
    EXPECT_EQ(Pool.TrashStart[1], trash);
    EXPECT_EQ(AllocMemory(8), first);
    EXPECT_TRUE(messages.empty());
}

TEST_F(MemoryPoolTest, OutsideMovesOfTheTopAreReportedAndAllocationGoesOnFromThem) {
    const struct {
        int32_t move;
        const char* report;
    } cases[] = {
        // Free bytes after the request up to the pool's end: 65536 - (64 + 16) - 8.
        {16, "Unaccounted MALLOCing of 16 bytes - 65448free"},
        // Free bytes up to the trash blocks: (65536 - 256) - (64 - 8).
        {-8, "Unaccounted FREEing of 8 bytes - 65224free"},
    };
    for (const auto& c : cases) {
        InitMemoryPool(nullptr, 0);
        AllocMemory(64);
        messages.clear();
        // Only PoolTop moves while CheckTop stays at 64; the next allocation notices the
        // difference, reports it and carries on from 80 or 56.
        Pool.PoolTop += c.move;
        uint8_t* moved = Pool.PoolTop;

        EXPECT_EQ(AllocMemory(8), moved) << c.report;
        EXPECT_EQ(messages, std::vector<std::string>{c.report});
        AllocMemory(8);
        EXPECT_EQ(messages.size(), 1u) << "the top is accounted for again";
    }
}

TEST_F(MemoryPoolTest, BlocksMayMeetExactlyWithoutOverlapping) {
    uint8_t* trash = AllocTrash(1000);
    // 65280 - 1000 = 64280 bytes, already a multiple of four, so rounding adds nothing and the two
    // ends meet exactly.
    const uint32_t room = static_cast<uint32_t>(Pool.TrashFloor - Pool.PoolTop);
    uint8_t* block = AllocMemory(room);
    EXPECT_EQ(block + room, trash);
    EXPECT_EQ(Pool.PoolTop, Pool.TrashFloor);
    // A request for nothing still succeeds in a full pool, and from either end it returns the
    // meeting point.
    EXPECT_EQ(AllocMemory(0), trash);
    EXPECT_EQ(AllocTrash(0), trash);
    EXPECT_TRUE(messages.empty());
}

using MemoryPoolDeathTest = MemoryPoolTest;

TEST_F(MemoryPoolDeathTest, RunningOutEndsTheProgram) {
    // Each case leaves exactly `room` bytes between the two ends first.
    const struct {
        const char* what;
        void (*action)(uint32_t room);
        // A regular expression matched against the error output, hence the escaped brackets. In
        // the first case 101 bytes round up to 104, which is 4 more than the 100 left.
        const char* message;
    } cases[] = {
        {"one block too many", [](uint32_t room) { AllocMemory(room + 1); },
         "Too short by 4 bytes \\(min\\).*OUT OF MALLOC SPACE!"},
        {"a size that would wrap", [](uint32_t) { AllocMemory(UINT32_MAX); },
         "OUT OF MALLOC SPACE!"},
        {"a trash block too many", [](uint32_t room) { AllocTrash(room + 4); },
         "OUT OF MALLOC SPACE!"},
        {"a mark inside the trash", [](uint32_t room) { SetMemoryTop(Pool.PoolTop + room + 4); },
         "OUT OF MALLOC SPACE!"},
        {"a 17th trash block",
         [](uint32_t) {
             // Counting from the one block already held, this makes 16 calls, and the last asks
             // for the 17th block. The 15 that fit use only 60 of the 100 bytes, so the stack runs
             // out before the space does.
             for (int32_t i = Pool.TrashCount; i <= TRASH_STACK_SIZE; ++i) AllocTrash(4);
         },
         "Out of Trash Space"},
        {"freeing with the top moved into the trash",
         [](uint32_t room) {
             uint8_t* block = AllocTrash(4);
             // This puts the top 4 bytes above where the floor was before the block was taken, so
             // the ends still overlap once the block is freed.
             Pool.PoolTop += room + 4;
             FreeTrash(block);
         },
         "OUT OF MALLOC SPACE!"},
    };
    for (const auto& c : cases) {
        InitMemoryPool(nullptr, 0);
        // 65280 - 100 = 65180 is a multiple of four, so exactly 100 bytes remain.
        AllocMemory(POOL_BYTES - DIRECTORY_BYTES - 100);
        const auto room = static_cast<uint32_t>(Pool.TrashFloor - Pool.PoolTop);
        ASSERT_EQ(room, 100u);
        // The action runs in a child process, so its exit ends neither the test nor the loop.
        EXPECT_EXIT(c.action(room), ::testing::ExitedWithCode(1), c.message) << c.what;
    }
}

TEST_F(MemoryPoolDeathTest, SixteenTrashBlocksAreTheLimitNotAnError) {
    // Fifteen calls fill the stack, since the directory buffer already holds one entry.
    for (int32_t i = Pool.TrashCount; i < TRASH_STACK_SIZE; ++i) AllocTrash(16);
    EXPECT_EQ(Pool.TrashCount, TRASH_STACK_SIZE);
    EXPECT_TRUE(messages.empty());
    EXPECT_EXIT(AllocTrash(16), ::testing::ExitedWithCode(1), "Out of Trash Space");
}

}  // namespace
