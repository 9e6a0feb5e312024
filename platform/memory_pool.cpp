// The memory pool (first build: declarations only).
#include "platform/memory_pool.h"

MemoryPool Pool{};
void InitMemoryPool(uint8_t*, uint32_t) {}
uint8_t* AllocMemory(uint32_t) { return nullptr; }
uint8_t* SetMemoryTop(uint8_t* mark) { return mark; }
uint8_t* AllocTrash(uint32_t) { return nullptr; }
void FreeTrash(uint8_t*) {}
void NoOpPoolHook() {}
void ForgetMemoryPool() { Pool.Base = nullptr; }
