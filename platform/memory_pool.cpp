// The memory pool: blocks bumped up from the bottom and freed by marks, a stack of 16 from the top.
#include "platform/memory_pool.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "host/host.h"
#include "platform/debug.h"
#include "platform/replay.h"
#include "platform/resource_set.h"
#include "platform/screen_picture.h"

// Hands out memory from both ends of one buffer supplied by the caller. AllocMemory moves PoolTop
// up, AllocTrash moves TrashFloor down, and the gap between them is the free space both draw on.
// InitMemoryPool has to run with a buffer before either can serve any bytes. Blocks carry no size
// header, so the bottom is freed by moving PoolTop back to a mark and the top strictly newest
// first.
MemoryPool Pool{};
void (*PoolHandOverHook)() = nullptr;

namespace {

// Sizes are kept in 64 bits so that rounding the largest u32 up cannot wrap.
uint64_t RoundUp4(uint32_t bytes) {
    // Adding 3 and clearing the low two bits turns 5 into 8 and leaves 0 and 8 as they are.
    return (uint64_t{bytes} + 3) & ~uint64_t{3};
}

// Integers can be ordered and subtracted even when a mark is null or lies outside the buffer,
// where comparing pointers has no defined result.
uintptr_t Address(const uint8_t* p) {
    return reinterpret_cast<uintptr_t>(p);
}

// No caller can carry on without its block, and handing out memory that overlaps another block
// would corrupt both, so a pool that has run out ends the program with the reason on stderr.
[[noreturn]] void StopOutOfPool(const char* reason, const char* detail) {
    const bool echoed = host::CurrentSettings().debugEcho;
    if (detail[0] != '\0') {
        DebugPrint("%s", detail);
        if (!echoed) std::fprintf(stderr, "%s\n", detail);
    }
    DebugPrint("%s", reason);
    if (!echoed) std::fprintf(stderr, "%s\n", reason);
    host::ExitProgram(1);
}

constexpr const char* OUT_OF_SPACE = "OUT OF MALLOC SPACE!";

// True when the bottom-up blocks reach into the trash blocks.
bool PoolOverlapsTrash() {
    return Address(Pool.PoolTop) > Address(Pool.TrashFloor);
}

}  // namespace

void InitMemoryPool(uint8_t* base, uint32_t sizeKb) {
    if (PoolHandOverHook != nullptr) PoolHandOverHook();
    if (base != nullptr) {
        Pool.Base = base;
        Pool.Size = sizeKb * 1024;
    }
    Pool.PoolTop = Pool.Base;
    Pool.CheckTop = Pool.Base;
    // With no base all three pointers are null, which leaves 0 bytes free.
    Pool.TrashFloor = Pool.Base != nullptr ? Pool.Base + Pool.Size : nullptr;
    if (Pool.Base != nullptr) std::memset(Pool.Base, 0, Pool.Size);
    Pool.TrashCount = 0;
    for (int32_t i = 0; i < TRASH_STACK_SIZE; ++i) {
        Pool.TrashEnd[i] = nullptr;
        Pool.TrashStart[i] = nullptr;
    }
    ReplayBuffer = nullptr;
    // Has to follow the emptying of the trash stack, since the file layer takes its directory
    // buffer from it.
    InitFileSystem(PathBufferSize);
    DisplayBuffer = 1;
    DrawBuffer = 0;
    FrameCounter = 0;
}

uint8_t* AllocMemory(uint32_t bytes) {
    const uint64_t size = RoundUp4(bytes);
    const uintptr_t top = Address(Pool.PoolTop);
    const uintptr_t check = Address(Pool.CheckTop);
    // A PoolTop moved from outside is only reported: with CheckTop at 960 and PoolTop at 1000 the
    // message says 40 bytes, and the block still starts at 1000.
    if (top > check) {
        const uintptr_t end = Address(Pool.Base) + Pool.Size;
        DebugPrint("Unaccounted MALLOCing of %d bytes - %dfree", static_cast<int>(top - check),
                   static_cast<int>(static_cast<int64_t>(end) - static_cast<int64_t>(top) -
                                    static_cast<int64_t>(size)));
    } else if (top < check) {
        DebugPrint("Unaccounted FREEing of %d bytes - %dfree", static_cast<int>(check - top),
                   static_cast<int>(static_cast<int64_t>(Address(Pool.TrashFloor)) -
                                    static_cast<int64_t>(top)));
    }
    const uintptr_t floor = Address(Pool.TrashFloor);
    // The first test guards the second: with top above floor the unsigned difference would wrap to
    // a huge value and let the request through.
    if (top > floor || size > floor - top) {
        char detail[64];
        std::snprintf(
            detail, sizeof detail, "Too short by %d bytes (min)",
            static_cast<int>(static_cast<int64_t>(top + size) - static_cast<int64_t>(floor)));
        StopOutOfPool(OUT_OF_SPACE, detail);
    }
    uint8_t* block = Pool.PoolTop;
    Pool.PoolTop = block + size;
    Pool.CheckTop = Pool.PoolTop;
    return block;
}

uint32_t PoolBytesFree() {
    if (PoolOverlapsTrash()) return 0;
    return static_cast<uint32_t>(Address(Pool.TrashFloor) - Address(Pool.PoolTop));
}

// The sum stays in 64 bits, so a request of 0xFFFFFFFF becomes 0x100000000 and is refused instead
// of wrapping to 0.
bool PoolHasRoom(uint32_t bytes) {
    return RoundUp4(bytes) <= PoolBytesFree();
}

uint8_t* SetMemoryTop(uint8_t* mark) {
    Pool.PoolTop = mark;
    // Moving CheckTop along keeps the next AllocMemory from reporting this as an unaccounted free.
    Pool.CheckTop = mark;
    if (PoolOverlapsTrash()) StopOutOfPool(OUT_OF_SPACE, "");
    return mark;
}

uint8_t* AllocTrash(uint32_t bytes) {
    if (Pool.TrashCount >= TRASH_STACK_SIZE) StopOutOfPool("Out of Trash Space", "");
    const uint64_t size = RoundUp4(bytes);
    const uintptr_t top = Address(Pool.PoolTop);
    const uintptr_t floor = Address(Pool.TrashFloor);
    if (top > floor || size > floor - top) StopOutOfPool(OUT_OF_SPACE, "");
    // The old floor is saved before it is lowered, so FreeTrash can restore it. A block of 0 bytes
    // still uses up one of the 16 entries.
    Pool.TrashEnd[Pool.TrashCount] = Pool.TrashFloor;
    Pool.TrashFloor -= size;
    Pool.TrashStart[Pool.TrashCount] = Pool.TrashFloor;
    ++Pool.TrashCount;
    return Pool.TrashFloor;
}

void FreeTrash(uint8_t* block) {
    // The count is tested first so that an empty stack never reads index -1.
    if (Pool.TrashCount >= 1 && block == Pool.TrashStart[Pool.TrashCount - 1]) {
        uint8_t* end = Pool.TrashEnd[Pool.TrashCount - 1];
        if (end != Pool.TrashFloor) {
            std::memset(Pool.TrashFloor, 0, static_cast<size_t>(end - Pool.TrashFloor));
        }
        Pool.TrashFloor = end;
        --Pool.TrashCount;
    } else {
        DebugPrint("Cannot free trash value $%" PRIXPTR, Address(block));
    }
    // Also reached after a refused free, so a PoolTop that has run into the trash blocks ends the
    // program here too.
    if (PoolOverlapsTrash()) StopOutOfPool(OUT_OF_SPACE, "");
}

void NoOpPoolHook() {}

void ForgetMemoryPool() {
    Pool.Base = nullptr;
}
