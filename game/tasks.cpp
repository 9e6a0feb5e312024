// The race program's task list.
#include "game/tasks.h"

#include <cstring>

namespace {

// Keeps a fixed array of message-driven tasks. SpawnTask claims a free slot, and the next
// UpdateTaskList sends it TASK_JOINED and then TASK_UPDATE. DrawTaskList reaches joined tasks
// only. A task ends with TASK_DESTROY, either by answering 0 to an update or through
// ClearTaskList.
struct Task {
    TaskHandler Handler = nullptr;
    bool Used = false;
    bool Active = false;
    uint32_t Order = 0;  // when it joined: tasks run in this order
    alignas(std::max_align_t) unsigned char Data[TASK_DATA_SIZE];
};

Task gTasks[TASK_POOL_SIZE];
uint32_t gNextOrder = 0;

// The used tasks in the order they were spawned.
int32_t Ordered(int32_t* out) {
    int32_t n = 0;
    for (int32_t i = 0; i < TASK_POOL_SIZE; ++i) {
        if (gTasks[i].Used) out[n++] = i;
    }
    for (int32_t i = 1; i < n; ++i) {
        // Slots are reused, so index does not tell age: if slot 0 of 0, 1, 2 is freed and refilled
        // with Order 3, this yields 1, 2, 0.
        for (int32_t j = i; j > 0 && gTasks[out[j - 1]].Order > gTasks[out[j]].Order; --j) {
            const int32_t t = out[j];
            out[j] = out[j - 1];
            out[j - 1] = t;
        }
    }
    return n;
}

void Destroy(Task& task) {
    // The slot stays marked used during this call, so a spawn from the handler cannot take it.
    task.Handler(task.Data, TASK_DESTROY);
    task.Used = false;
    task.Active = false;
    task.Handler = nullptr;
}

}  // namespace

void InitTaskList() {
    for (Task& task : gTasks) task = Task{};
    gNextOrder = 0;
    SpawnTaskService = SpawnTask;
}

void* SpawnTask(TaskHandler handler) {
    if (handler == nullptr) return nullptr;
    // The size query passes null data, so a handler must answer it without touching its data.
    const int32_t size = handler(nullptr, TASK_SIZE);
    if (size < 0 || static_cast<size_t>(size) > TASK_DATA_SIZE) return nullptr;
    for (Task& task : gTasks) {
        if (task.Used) continue;
        task.Handler = handler;
        task.Used = true;
        task.Active = false;
        task.Order = gNextOrder++;
        std::memset(task.Data, 0, sizeof task.Data);
        return task.Data;
    }
    return nullptr;
}

void UpdateTaskList() {
    int32_t order[TASK_POOL_SIZE];
    const int32_t n = Ordered(order);
    for (int32_t k = 0; k < n; ++k) {
        Task& task = gTasks[order[k]];
        if (task.Active) continue;
        task.Active = true;
        task.Handler(task.Data, TASK_JOINED);
    }
    // A second pass, so all new tasks have joined before the first update. Used is tested again
    // because an earlier handler may have cleared the list.
    for (int32_t k = 0; k < n; ++k) {
        Task& task = gTasks[order[k]];
        if (task.Used && task.Handler(task.Data, TASK_UPDATE) == 0) Destroy(task);
    }
}

void DrawTaskList() {
    int32_t order[TASK_POOL_SIZE];
    const int32_t n = Ordered(order);
    for (int32_t k = 0; k < n; ++k) {
        Task& task = gTasks[order[k]];
        if (task.Active) task.Handler(task.Data, TASK_DRAW);
    }
}

void ClearTaskList() {
    int32_t order[TASK_POOL_SIZE];
    const int32_t n = Ordered(order);
    for (int32_t k = 0; k < n; ++k) Destroy(gTasks[order[k]]);
}

int32_t TaskCount() {
    int32_t n = 0;
    for (const Task& task : gTasks) n += task.Used ? 1 : 0;
    return n;
}

TaskListMemory TaskListState() {
    return {gTasks, sizeof gTasks, &gNextOrder};
}
