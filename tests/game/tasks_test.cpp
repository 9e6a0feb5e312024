// The race program's task list: spawning into a fixed pool, the update and draw calls, and
// removal when a task's update answers 0.
#include "game/tasks.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each message except the size query is added as "message:id ", so a test can compare the exact
// order of calls across tasks.
std::string gLog;

struct Counter {
    int32_t Left;
    int32_t Id;
};

int32_t CountDown(void* data, int32_t message) {
    if (message == TASK_SIZE) return static_cast<int32_t>(sizeof(Counter));
    auto& c = *static_cast<Counter*>(data);
    gLog += std::to_string(message) + ":" + std::to_string(c.Id) + " ";
    // A task with Left 1 survives its first update (1 to 0 answers 1) and goes at its second (0 to
    // -1 answers 0); one with Left 0 goes at its first.
    if (message == TASK_UPDATE) return --c.Left >= 0 ? 1 : 0;
    return 0;
}

int32_t TooLarge(void*, int32_t message) {
    return message == TASK_SIZE ? static_cast<int32_t>(TASK_DATA_SIZE + 1) : 0;
}

TEST(TaskList, TasksJoinUpdateDrawAndLeaveWhenTheirUpdateAnswers0) {
    InitTaskList();
    gLog.clear();
    auto* a = static_cast<Counter*>(SpawnTaskService(CountDown));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Left, 0) << "the data starts cleared";
    a->Left = 1;
    a->Id = 1;
    auto* b = static_cast<Counter*>(SpawnTask(CountDown));
    b->Left = 0;
    b->Id = 2;
    DrawTaskList();
    EXPECT_EQ(gLog, "") << "new tasks draw only once they have joined";
    UpdateTaskList();
    // Both tasks join (3) before either is updated (0); task 2 answers 0 at once and gets 2 as it
    // leaves, while task 1 stays for another round.
    EXPECT_EQ(gLog, "3:1 3:2 0:1 0:2 2:2 ");
    gLog.clear();
    DrawTaskList();
    UpdateTaskList();
    EXPECT_EQ(gLog, "-1:1 0:1 2:1 ");
    EXPECT_EQ(TaskCount(), 0);
}

TEST(TaskList, AFullPoolOrAnOversizedTaskGivesNone) {
    InitTaskList();
    // No update runs here, so tasks that have not joined yet already take up places in the pool.
    for (int32_t k = 0; k < TASK_POOL_SIZE; ++k) ASSERT_NE(SpawnTask(CountDown), nullptr) << k;
    EXPECT_EQ(SpawnTask(CountDown), nullptr);
    ClearTaskList();
    EXPECT_EQ(TaskCount(), 0);
    EXPECT_EQ(SpawnTask(TooLarge), nullptr);
    EXPECT_NE(SpawnTask(CountDown), nullptr);
    ClearTaskList();
}

}  // namespace
