// The key state shared by the back ends (writers) and the input tick (reader, another thread).
#include "host/keyboard.h"

#include <cstring>
#include <mutex>

namespace host {
namespace {
std::mutex gKeyLock;
uint8_t gKeys[256];
}  // namespace

bool ReadKeyState(uint8_t state[256]) {
    std::lock_guard<std::mutex> lock(gKeyLock);
    std::memcpy(state, gKeys, sizeof(gKeys));
    return true;
}

bool KeyIsDown(uint8_t scanCode) {
    std::lock_guard<std::mutex> lock(gKeyLock);
    return (gKeys[scanCode] & 0x80) != 0;
}

void SetKeyDown(uint8_t scanCode, bool down) {
    std::lock_guard<std::mutex> lock(gKeyLock);
    gKeys[scanCode] = down ? 0x80 : 0;
}

void ClearKeyState() {
    std::lock_guard<std::mutex> lock(gKeyLock);
    std::memset(gKeys, 0, sizeof(gKeys));
}

}  // namespace host
