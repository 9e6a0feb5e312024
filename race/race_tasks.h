// The race's hook into the race program's task list: a task is a handler and a block of data;
// SpawnTaskService makes one (none until the race program installs its task list, or when its
// pool is full).
#pragma once

#include <cstdint>

// Messages a task handler is given.
enum : int32_t {
    TASK_UPDATE = 0,   // once per logic step: a result of 0 ends and removes the task
    TASK_SIZE = 1,     // the size of the task's data
    TASK_DESTROY = 2,  // the task is being removed
    TASK_JOINED = 3,   // the task joins the active list
    TASK_DRAW = -1,    // once per drawn frame
};

using TaskHandler = int32_t (*)(void* data, int32_t message);

// Makes a task with cleared data of the size its handler gives; returns the data, or null.
inline void* (*SpawnTaskService)(TaskHandler handler) = nullptr;
