// The race's task pool and its two lists.
#include "game/race/tasks.h"

#include <cstring>

// Hands out blocks of one fixed byte pool and runs the tasks in them through two linked lists.
// SpawnTask takes a block and puts the task on NewTasks; UpdateTasks moves it to ActiveTasks,
// updates it and frees it once its handler answers 0; DrawTasks walks the active list only.
// InitTaskPool has to run first, since a pool still all zero reads as an end mark at offset 0 and
// yields no block, and ClearTaskList has to follow before anything is spawned.
alignas(8) uint8_t TaskPool[TASK_POOL_BYTES];
Task* NewTasks = nullptr;
Task* ActiveTasks = nullptr;

namespace {

constexpr uint32_t END_MARK_OFFSET = TASK_POOL_BYTES - TASK_BLOCK_HEADER;
constexpr uint32_t SMALLEST_REQUEST = 20;
constexpr uint32_t SMALL_REQUEST = 16;
constexpr uint32_t SPLIT_SLACK = 16;

uint32_t Header(uint32_t at) {
    uint32_t value = 0;
    std::memcpy(&value, TaskPool + at, sizeof value);
    return value;
}

void SetHeader(uint32_t at, uint32_t value) {
    std::memcpy(TaskPool + at, &value, sizeof value);
}

uint32_t NextOf(uint32_t header) {
    return header & ~TASK_BLOCK_USED;
}

// The payload's block header, or END_MARK_OFFSET for an address outside the pool.
uint32_t HeaderOf(const void* payload) {
    const auto* p = static_cast<const uint8_t*>(payload);
    if (p < TaskPool + TASK_BLOCK_HEADER || p >= TaskPool + END_MARK_OFFSET) return END_MARK_OFFSET;
    return static_cast<uint32_t>(p - TaskPool) - TASK_BLOCK_HEADER;
}

// The blocks hold tasks at 4-byte boundaries: the fields are copied, never read in place.
Task Fields(const Task* task) {
    Task t{};
    std::memcpy(&t, task, sizeof t);
    return t;
}

void SetFields(Task* task, const Task& t) {
    std::memcpy(task, &t, sizeof t);
}

// A task without a handler answers 1, the same as one that wants to go on.
int32_t Send(Task* task, int32_t message) {
    const Task t = Fields(task);
    return t.Handler != nullptr ? t.Handler(TaskData(task), message) : 1;
}

}  // namespace

void InitTaskPool() {
    std::memset(TaskPool, 0, sizeof TaskPool);
    // One free block reaches from 0 to the end mark at 8188. The list heads are not touched here
    // and may still point into the wiped pool until ClearTaskList.
    SetHeader(0, END_MARK_OFFSET);
    SetHeader(END_MARK_OFFSET, 0);
    SpawnTaskService = SpawnTask;
}

void ClearTaskList() {
    ActiveTasks = nullptr;
    NewTasks = nullptr;
}

void* AllocTask(uint32_t bytes) {
    // Turned away before the additions below could wrap around.
    if (bytes > TASK_POOL_BYTES) return nullptr;
    const uint32_t n = bytes < SMALLEST_REQUEST ? SMALL_REQUEST : bytes;
    // Rounds n + 20 up to a multiple of 4: 100 bytes give a payload of 120 and a need of 124.
    // Header offsets so stay multiples of 4, which leaves bit 0 free for the used mark.
    const uint32_t payload = (n + 23) & ~3u;
    const uint32_t need = payload + TASK_BLOCK_HEADER;
    uint32_t at = 0;
    for (;;) {
        const uint32_t header = Header(at);
        if (header == 0) return nullptr;  // the end mark
        if ((header & TASK_BLOCK_USED) != 0) {
            at = NextOf(header);
            continue;
        }
        // Every free block right after this one joins it.
        uint32_t next = header;
        while (next != END_MARK_OFFSET) {
            const uint32_t following = Header(next);
            if ((following & TASK_BLOCK_USED) != 0) break;
            next = following;
        }
        // Written back even when the block then proves unfit, so a failed search still leaves the
        // free blocks merged.
        SetHeader(at, next);
        const uint32_t length = next - at;
        if (length == need) {
            SetHeader(at, next | TASK_BLOCK_USED);
            return TaskPool + at + TASK_BLOCK_HEADER;
        }
        // For a need of 124, a block of 144 is split and leaves 20, while one of 128 to 140 is
        // passed over. In a fresh pool the first header becomes 125 and the rest starts at 124.
        if (length > need + SPLIT_SLACK) {
            const uint32_t rest = at + need;
            SetHeader(rest, next);
            SetHeader(at, rest | TASK_BLOCK_USED);
            return TaskPool + at + TASK_BLOCK_HEADER;
        }
        at = next;
    }
}

// Takes the address AllocTask gave, which is the Task itself; the data pointer from SpawnTask lies
// TASK_FIELDS further on and would lead to a wrong header. Merging is left to the next AllocTask.
void FreeTask(void* payload) {
    const uint32_t at = HeaderOf(payload);
    if (at == END_MARK_OFFSET) return;
    SetHeader(at, NextOf(Header(at)));
}

uint32_t TaskBlockLength(const void* payload) {
    const uint32_t at = HeaderOf(payload);
    if (at == END_MARK_OFFSET) return 0;
    return NextOf(Header(at)) - at - TASK_BLOCK_HEADER;
}

void* SpawnTask(TaskHandler handler) {
    if (handler == nullptr) return nullptr;
    const int32_t size = handler(nullptr, TASK_SIZE);
    if (size < 0) return nullptr;
    void* block = AllocTask(static_cast<uint32_t>(size) + TASK_FIELDS);
    if (block == nullptr) return nullptr;
    std::memset(block, 0, static_cast<size_t>(size) + TASK_FIELDS);
    auto* task = static_cast<Task*>(block);
    SetFields(task, Task{NewTasks, handler});
    NewTasks = task;
    return TaskData(task);
}

void* TaskData(Task* task) {
    return reinterpret_cast<uint8_t*>(task) + TASK_FIELDS;
}

void UpdateTasks() {
    while (NewTasks != nullptr) {
        Task* task = NewTasks;
        Task t = Fields(task);
        // Taken off the list before the message, so a task spawned while this one joins becomes
        // the new head and joins in the same loop.
        NewTasks = t.Next;
        Send(task, TASK_JOINED);
        t = Fields(task);
        // If A is spawned before B, B joins first and A goes in front of it, so the update order
        // is A, B, then the older tasks.
        t.Next = ActiveTasks;
        SetFields(task, t);
        ActiveTasks = task;
    }
    // A task spawned by an update goes on the new list and joins at the next update.
    Task* previous = nullptr;
    Task* task = ActiveTasks;
    while (task != nullptr) {
        const Task t = Fields(task);
        if (t.Handler == nullptr || t.Handler(TaskData(task), TASK_UPDATE) != 0) {
            previous = task;
            task = Fields(task).Next;
            continue;
        }
        t.Handler(TaskData(task), TASK_DESTROY);
        // The link is read and the task unlinked before its block is freed, because a spawn later
        // in this pass may reuse the block. The previous task stays the same, so several in a row
        // can be removed.
        Task* const next = Fields(task).Next;
        if (previous == nullptr) {
            ActiveTasks = next;
        } else {
            Task p = Fields(previous);
            p.Next = next;
            SetFields(previous, p);
        }
        FreeTask(task);
        task = next;
    }
}

void DrawTasks() {
    for (Task* task = ActiveTasks; task != nullptr; task = Fields(task).Next) {
        if (Fields(task).Handler != nullptr) Send(task, TASK_DRAW);
    }
}

int32_t TaskCount() {
    int32_t n = 0;
    // Counts the used blocks along the pool instead of walking the lists, which covers new and
    // active tasks alike.
    for (uint32_t at = 0; Header(at) != 0; at = NextOf(Header(at))) {
        n += (Header(at) & TASK_BLOCK_USED) != 0 ? 1 : 0;
    }
    return n;
}

TaskListMemory TaskListState() {
    // The heads and links are plain addresses into the pool, so all three parts must be kept
    // together and put back in the same place.
    return {TaskPool, sizeof TaskPool, {&NewTasks, &ActiveTasks}};
}
