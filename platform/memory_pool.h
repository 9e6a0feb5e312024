// The memory pool and the trash stack: bump allocation from the bottom of the pool, and at most
// 16 blocks taken from its top.
#pragma once

#include <cstdint>

constexpr int32_t TRASH_STACK_SIZE = 16;

struct MemoryPool {
    uint8_t* Base;
    uint32_t Size;
    uint8_t* PoolTop;     // first free byte above the bottom-up blocks
    uint8_t* CheckTop;    // PoolTop as the pool last left it, to notice outside moves
    uint8_t* TrashFloor;  // lowest byte of the newest trash block, Base + Size when none
    int32_t TrashCount;
    uint8_t* TrashEnd[TRASH_STACK_SIZE];    // TrashFloor before each block was taken
    uint8_t* TrashStart[TRASH_STACK_SIZE];  // each block's first byte
};

extern MemoryPool Pool;

// Run by InitMemoryPool first, while every block is still its old owner's: whatever works in pool
// memory beside the main thread (the sound output and its timer's mixing pass) stops there. The
// program puts its own in place at start-up; nothing until then.
extern void (*PoolHandOverHook)();

// base 0 keeps the pool's base and size and resets it; otherwise the pool becomes base, sizeKb KB.
// Either way every block is freed, the pool is zero-filled, the file layer is set up again (its
// directory buffer becomes the first trash block), the replay buffer is dropped and the frame
// words restart. Called once at start-up with the main buffer and by every program as it starts.
void InitMemoryPool(uint8_t* base, uint32_t sizeKb);

// A block of bytes (rounded up to 4) from the bottom of the pool; not cleared. 0 bytes gives the
// current top without taking anything. A pool that cannot serve it ends the program.
uint8_t* AllocMemory(uint32_t bytes);

// Bytes free between the bottom-up blocks and the trash blocks (0 when they overlap).
uint32_t PoolBytesFree();

// True when a block of `bytes` (rounded up to 4) fits in the free bytes, so that AllocMemory or
// AllocTrash of it would not run out. Loaders whose sizes come from a file ask first.
bool PoolHasRoom(uint32_t bytes);

// Sets the pool's top back to a mark taken earlier, freeing every block from it upwards; returns
// the mark.
uint8_t* SetMemoryTop(uint8_t* mark);

// A block from the top of the pool, freed newest first with FreeTrash; not cleared. A 17th block
// or one that meets the bottom-up blocks ends the program.
uint8_t* AllocTrash(uint32_t bytes);

// Frees the newest trash block (which must be `block`) and clears it; anything else is reported
// and changes nothing.
void FreeTrash(uint8_t* block);

// Called by the programs just before they reset the pool; does nothing.
void NoOpPoolHook();

// Forgets the pool's buffer (Base becomes 0).
void ForgetMemoryPool();
