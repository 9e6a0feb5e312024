// The race program's task list: a fixed pool of tasks, each a handler and its data, updated once
// per logic step and drawn once per frame. New tasks join the active list at the next update.
#pragma once

#include <cstddef>
#include <cstdint>

#include "race/race_tasks.h"

constexpr int32_t TASK_POOL_SIZE = 32;
constexpr size_t TASK_DATA_SIZE = 256;  // the largest data a task may ask for

// Empties the list and makes SpawnTask the race's way to spawn tasks.
void InitTaskList();
// Asks the handler for its data size and takes a task from the pool: cleared data, or null when
// the pool is full or the size does not fit.
void* SpawnTask(TaskHandler handler);
// The new tasks join the active list (message TASK_JOINED); then every active task is updated
// and those that answer 0 are destroyed and removed, in the order they joined.
void UpdateTaskList();
// Every active task draws.
void DrawTaskList();
// Destroys every task (end of a session).
void ClearTaskList();
// Tasks in the pool, new and active.
int32_t TaskCount();
// The list's whole state as memory (the pool and its spawn counter), for keeping a race aside
// and putting it back whole.
struct TaskListMemory {
    void* Pool;
    size_t PoolBytes;
    uint32_t* NextOrder;
};
TaskListMemory TaskListState();
