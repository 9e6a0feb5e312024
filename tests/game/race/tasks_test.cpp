// The race's task pool: the allocator's block sizes, first fit, merging and splitting; tasks
// joining, updating, drawing and leaving; a task spawned during an update.
#include "game/race/tasks.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string gLog;

struct Counter {
    int32_t Left;
    int32_t Id;
};

int32_t CountDown(void* data, int32_t message) {
    if (message == TASK_SIZE) return static_cast<int32_t>(sizeof(Counter));
    auto& c = *static_cast<Counter*>(data);
    gLog += std::to_string(message) + ":" + std::to_string(c.Id) + " ";
    if (message == TASK_UPDATE) return --c.Left >= 0 ? 1 : 0;
    return 1;
}

int32_t SizeZero(void*, int32_t message) {
    return message == TASK_SIZE ? 0 : 1;
}

// Spawns a CountDown task in its first update.
int32_t Spawner(void* data, int32_t message) {
    if (message == TASK_SIZE) return static_cast<int32_t>(sizeof(Counter));
    if (message == TASK_UPDATE) {
        auto& c = *static_cast<Counter*>(data);
        if (c.Left++ == 0) {
            auto* child = static_cast<Counter*>(SpawnTask(CountDown));
            child->Id = 9;
            child->Left = 5;
        }
        gLog += "s ";
    }
    return 1;
}

ptrdiff_t Offset(const void* p) {
    return static_cast<const uint8_t*>(p) - TaskPool;
}

TEST(TaskPool, BlockSizesFollowTheRequestRules) {
    InitTaskPool();
    // A handler reporting size 0 still gets a 36-byte block (its request counts as 16).
    void* a = SpawnTask(SizeZero);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(TaskBlockLength(static_cast<uint8_t*>(a) - TASK_FIELDS), 36u);
    const struct {
        uint32_t request;
        uint32_t payload;
    } cases[] = {{0, 36}, {19, 36}, {20, 40}, {21, 44}, {100, 120}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        InitTaskPool();
        void* block = AllocTask(c.request);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(Offset(block), static_cast<ptrdiff_t>(TASK_BLOCK_HEADER));
        EXPECT_EQ(TaskBlockLength(block), c.payload);
    }
}

TEST(TaskPool, AFreeBlockIsSplitOnlyWhenMoreThan16BytesAreLeft) {
    // Three 36-byte blocks; the middle one freed becomes a 40-byte hole (36 + its header).
    const struct {
        uint32_t request;  // its block: (request + 23) & ~3 bytes and a header
        bool fitsHole;
    } cases[] = {
        {16, true},   // exactly the hole: taken whole
        {4, true},    // counts as 16: taken whole
        {20, false},  // 40 + 4 needed, the hole has 40
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        InitTaskPool();
        void* first = AllocTask(16);
        void* middle = AllocTask(16);
        void* last = AllocTask(16);
        ASSERT_NE(last, nullptr);
        FreeTask(middle);
        void* again = AllocTask(c.request);
        EXPECT_EQ(again == middle, c.fitsHole);
        (void)first;
    }
    // A hole 12 or 16 bytes longer than the need is passed over; one 20 bytes longer is split.
    for (const auto& [holeRequest, split] :
         {std::pair{28u, false}, std::pair{32u, false}, std::pair{36u, true}}) {
        SCOPED_TRACE(holeRequest);
        InitTaskPool();
        AllocTask(16);
        void* hole = AllocTask(holeRequest);
        void* after = AllocTask(16);
        ASSERT_NE(after, nullptr);
        FreeTask(hole);
        void* taken = AllocTask(16);  // needs 40 of the hole's 52, 56 or 60
        EXPECT_EQ(taken == hole, split);
        if (split) {
            EXPECT_EQ(TaskBlockLength(taken), 36u);
            // The 20 bytes left are a free block of their own: freed again, the two merge back
            // into the whole hole.
            FreeTask(taken);
            EXPECT_EQ(AllocTask(holeRequest), hole);
        }
    }
}

TEST(TaskPool, NeighbouringFreeBlocksMergeAndAFullPoolGivesNull) {
    InitTaskPool();
    void* a = AllocTask(16);
    void* b = AllocTask(16);
    AllocTask(16);
    FreeTask(a);
    FreeTask(b);
    // Two 40-byte holes merge into 80 bytes: a 76-byte payload and its header fit exactly.
    EXPECT_EQ(AllocTask(56), a);
    InitTaskPool();
    int32_t blocks = 0;
    while (AllocTask(16) != nullptr) ++blocks;
    // 8188 bytes before the end mark, 40 a block, the last one taken whole or passed over.
    EXPECT_EQ(blocks, 204);
    EXPECT_EQ(SpawnTask(CountDown), nullptr);
    EXPECT_EQ(AllocTask(TASK_POOL_BYTES + 1), nullptr);
}

TEST(TaskList, TasksJoinUpdateDrawAndLeaveWhenTheirUpdateAnswers0) {
    InitTaskPool();
    ClearTaskList();
    gLog.clear();
    auto* a = static_cast<Counter*>(SpawnTaskService(CountDown));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Left, 0) << "the data starts cleared";
    a->Left = 1;
    a->Id = 1;
    auto* b = static_cast<Counter*>(SpawnTask(CountDown));
    b->Left = 0;
    b->Id = 2;
    DrawTasks();
    EXPECT_EQ(gLog, "") << "new tasks draw only once they have joined";
    UpdateTasks();
    // Joined most recent first, each to the front: the active list runs a, b.
    EXPECT_EQ(gLog, "3:2 3:1 0:1 0:2 2:2 ");
    gLog.clear();
    DrawTasks();
    UpdateTasks();
    EXPECT_EQ(gLog, "-1:1 0:1 2:1 ");
    EXPECT_EQ(TaskCount(), 0);
}

TEST(TaskList, ATaskSpawnedDuringAnUpdateJoinsAtTheNextUpdate) {
    InitTaskPool();
    ClearTaskList();
    gLog.clear();
    ASSERT_NE(SpawnTask(Spawner), nullptr);
    UpdateTasks();
    EXPECT_EQ(gLog, "s ") << "the new task is neither joined nor updated in the same pass";
    EXPECT_EQ(TaskCount(), 2);
    gLog.clear();
    UpdateTasks();
    EXPECT_EQ(gLog, "3:9 0:9 s ");
}

}  // namespace
