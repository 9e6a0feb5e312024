// The race's tasks: short-lived objects with a handler and data of their own (the start-light
// gantry, flying car parts) in one fixed pool of 8,192 bytes, updated once per logic step and
// drawn once per displayed frame. New tasks join the active list at the next update.
#pragma once

#include <cstddef>
#include <cstdint>

#include "race/race_tasks.h"

constexpr uint32_t TASK_POOL_BYTES = 8192;
constexpr uint32_t TASK_BLOCK_HEADER = 4;
// A block is in use while bit 0 of its header is set.
constexpr uint32_t TASK_BLOCK_USED = 1;

// A task as it lies in its block: the list link, the handler, then the handler's data.
struct Task {
    Task* Next;
    TaskHandler Handler;
};
constexpr uint32_t TASK_FIELDS = sizeof(Task);

// The pool: a chain of blocks, each a 32-bit header (the pool offset of the next block's header,
// bit 0 set while in use) and its payload; the last header is 0.
alignas(8) extern uint8_t TaskPool[TASK_POOL_BYTES];
extern Task* NewTasks;     // spawned since the last update, most recent first
extern Task* ActiveTasks;  // in update order

// One free block over the whole pool; every task of the session before is gone (no destroy
// message). At every session start, and it makes SpawnTask the race's way to spawn tasks.
void InitTaskPool();
// Empties the active list (and the new list); after InitTaskPool.
void ClearTaskList();
// A block of at least `bytes`: first fit, free neighbours merged on the way, split only when
// more than 16 bytes would be left. Its payload, or null when nothing fits.
void* AllocTask(uint32_t bytes);
// Marks a block taken by AllocTask free again.
void FreeTask(void* payload);
// The payload length of the block holding `payload`.
uint32_t TaskBlockLength(const void* payload);

// A task of the size its handler gives (TASK_SIZE), cleared, on the new list; its data, or null
// when the pool is full.
void* SpawnTask(TaskHandler handler);
// The data of a task.
void* TaskData(Task* task);

// Once per logic step: the new tasks join the front of the active list (TASK_JOINED, most recent
// first), then every active task with a handler is updated and those that answer 0 are
// destroyed and freed.
void UpdateTasks();
// Once per displayed frame, from the scene drawing: every active task with a handler draws.
void DrawTasks();

// Tasks spawned and not yet freed, new and active.
int32_t TaskCount();

// The task state as memory (the pool and both list heads), for keeping a race aside and putting
// it back whole.
struct TaskListMemory {
    void* Pool;
    size_t PoolBytes;
    Task** Lists[2];
};
TaskListMemory TaskListState();
