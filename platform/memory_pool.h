// The memory pool and the trash stack: bump allocation from the bottom, at most 16 blocks from the top.
#pragma once

#include <cstdint>

constexpr int32_t TRASH_STACK_SIZE = 16;

struct MemoryPool {
    uint8_t* Base;
    uint32_t Size;
    uint8_t* PoolTop;
    uint8_t* CheckTop;
    uint8_t* TrashFloor;
    int32_t TrashCount;
    uint8_t* TrashEnd[TRASH_STACK_SIZE];
    uint8_t* TrashStart[TRASH_STACK_SIZE];
};

extern MemoryPool Pool;

// base 0 keeps the pool's base and size and resets it; otherwise the pool becomes base, sizeKb KB.
void InitMemoryPool(uint8_t* base, uint32_t sizeKb);
uint8_t* AllocMemory(uint32_t bytes);
uint8_t* SetMemoryTop(uint8_t* mark);
uint8_t* AllocTrash(uint32_t bytes);
void FreeTrash(uint8_t* block);
void NoOpPoolHook();
void ForgetMemoryPool();
