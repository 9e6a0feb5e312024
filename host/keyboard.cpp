// The key state shared by the back ends (writers) and the input tick (reader, another thread).
#include "host/keyboard.h"

#include <cstring>
#include <mutex>

namespace host {
namespace {
std::mutex gKeyLock;
uint8_t gKeys[256];
// The device, under gKeyLock.
bool gAcquired = false;
bool gInputLost = false;
bool gRefuseAcquire = false;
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

namespace host {

bool AcquireKeyboard() {
    std::lock_guard<std::mutex> lock(gKeyLock);
    if (gRefuseAcquire) return false;
    gAcquired = true;
    gInputLost = false;
    return true;
}

void UnacquireKeyboard() {
    std::lock_guard<std::mutex> lock(gKeyLock);
    gAcquired = false;
    gInputLost = false;
}

KeyboardStatus ReadKeyboardDevice(uint8_t state[256]) {
    std::lock_guard<std::mutex> lock(gKeyLock);
    if (gInputLost) {
        gInputLost = false;
        gAcquired = false;
        return KeyboardStatus::InputLost;
    }
    if (!gAcquired) return KeyboardStatus::NotAcquired;
    std::memcpy(state, gKeys, sizeof(gKeys));
    return KeyboardStatus::Ok;
}

void LoseKeyboardInput() {
    std::lock_guard<std::mutex> lock(gKeyLock);
    if (gAcquired) gInputLost = true;
}

void FailKeyboardAcquire(bool fail) {
    std::lock_guard<std::mutex> lock(gKeyLock);
    gRefuseAcquire = fail;
}

void ResetKeyboardDevice() {
    std::lock_guard<std::mutex> lock(gKeyLock);
    gAcquired = false;
    gInputLost = false;
    gRefuseAcquire = false;
}

}  // namespace host
