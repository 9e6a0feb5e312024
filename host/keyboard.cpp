// The key state shared by the back ends (writers) and the input tick (reader, another thread),
// and the keyboard device the game starts up, acquires and reads.
#include "host/keyboard.h"

#include <cstring>
#include <mutex>

#include "host/headless/keyboard_controls.h"
#include "host/keys.h"

namespace host {
namespace {

// One lock guards two things that are kept apart: the table of key bytes, which SetKeyDown and
// ClearKeyState write, and a device that is no more than a few flags. The start-up calls take
// those flags from no device to created to formatted; AcquireKeyboard then lets ReadKeyboardDevice
// copy the table out. Dropping or losing the device leaves the table alone, so a held key stays
// down there until a writer changes it.
std::mutex gKeyLock;
uint8_t gKeys[256];

// The device, under gKeyLock.
bool gDevice = true;     // created
// Device and format both start out true, so AcquireKeyboard can succeed before any start-up call
// is made.
bool gFormatted = true;  // its data format is set
bool gAcquired = false;
bool gInputLost = false;
// DropDevice leaves this and the armed failures as they are, so a failure set up before the
// start-up still strikes during it.
bool gRefuseAcquire = false;

struct ArmedFailure {
    InputResult result = DI_OK;
    int times = 0;
};
// Acquire must keep the highest value in KeyboardCall, or a later call would index past the end.
ArmedFailure gFailures[static_cast<int>(KeyboardCall::Acquire) + 1];

// The armed failure of this call, used up by one; DI_OK when none is armed. Under gKeyLock, as
// is DropDevice.
InputResult Injected(KeyboardCall call) {
    ArmedFailure& armed = gFailures[static_cast<int>(call)];
    if (armed.times <= 0) return DI_OK;
    --armed.times;
    return armed.result;
}

// Takes no lock itself: the callers hold gKeyLock, which cannot be locked twice by one thread.
void DropDevice() {
    gDevice = gFormatted = gAcquired = gInputLost = false;
}

}  // namespace

bool ReadKeyState(uint8_t state[256]) {
    std::lock_guard<std::mutex> lock(gKeyLock);
    // The size comes from gKeys, since the state parameter is really a pointer.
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

InputResult CreateInputService() {
    std::lock_guard<std::mutex> lock(gKeyLock);
    DropDevice();
    return Injected(KeyboardCall::CreateInputService);
}

InputResult CreateKeyboardDevice() {
    std::lock_guard<std::mutex> lock(gKeyLock);
    DropDevice();
    if (const InputResult r = Injected(KeyboardCall::CreateDevice)) return r;
    gDevice = true;
    return DI_OK;
}

InputResult SetKeyboardDataFormat() {
    std::lock_guard<std::mutex> lock(gKeyLock);
    if (const InputResult r = Injected(KeyboardCall::SetDataFormat)) return r;
    if (!gDevice) return DIERR_NOTINITIALIZED;
    gFormatted = true;
    return DI_OK;
}

InputResult SetKeyboardCooperativeLevel(WindowHandle, uint32_t flags) {
    std::lock_guard<std::mutex> lock(gKeyLock);
    if (const InputResult r = Injected(KeyboardCall::SetCooperativeLevel)) return r;
    if (!gDevice) return DIERR_NOTINITIALIZED;
    // True when exactly one of the two bits is set. Flags 5 (exclusive and foreground) pass both
    // tests; flags 1 fail the second, with neither foreground nor background.
    const auto one = [flags](uint32_t a, uint32_t b) {
        return ((flags & a) != 0) != ((flags & b) != 0);
    };
    if (!one(DISCL_EXCLUSIVE, DISCL_NONEXCLUSIVE) || !one(DISCL_FOREGROUND, DISCL_BACKGROUND))
        return DIERR_INVALIDPARAM;
    // The level is only checked, not stored, so it has no effect on later acquiring or reading.
    return DI_OK;
}

InputResult GetKeyboardCaps(KeyboardCaps& caps) {
    std::lock_guard<std::mutex> lock(gKeyLock);
    if (const InputResult r = Injected(KeyboardCall::GetCaps)) return r;
    if (!gDevice) return DIERR_NOTINITIALIZED;
    if (caps.size != sizeof(KeyboardCaps)) return DIERR_INVALIDPARAM;
    int keys = 0;
    KeyTable(&keys);
    caps.flags = DIDC_ATTACHED;
    caps.deviceType = DIDEVTYPE_KEYBOARD;
    caps.axes = 0;
    caps.buttons = static_cast<uint32_t>(keys);
    caps.povs = 0;
    return DI_OK;
}

void ReleaseKeyboardDevice() {
    std::lock_guard<std::mutex> lock(gKeyLock);
    DropDevice();
}

bool AcquireKeyboard(InputResult* result) {
    std::lock_guard<std::mutex> lock(gKeyLock);
    InputResult r = Injected(KeyboardCall::Acquire);
    if (r == DI_OK) {
        if (!gDevice)
            r = DIERR_NOTINITIALIZED;
        else if (!gFormatted)
            r = DIERR_INVALIDPARAM;
        else if (gRefuseAcquire)
            r = DIERR_OTHERAPPHASPRIO;
    }
    if (result) *result = r;
    // A failed attempt leaves an earlier acquisition in force.
    if (r != DI_OK) return false;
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
    // A loss is reported once: the first read answers InputLost, later ones NotAcquired until the
    // device is acquired again.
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

void FailKeyboardCall(KeyboardCall call, InputResult result, int times) {
    std::lock_guard<std::mutex> lock(gKeyLock);
    // Arming replaces what was left of an earlier failure for this call; times of 0 disarms it.
    gFailures[static_cast<int>(call)] = {result, times};
}

void ResetKeyboardDevice() {
    std::lock_guard<std::mutex> lock(gKeyLock);
    gDevice = true;
    gFormatted = true;
    gAcquired = false;
    gInputLost = false;
    gRefuseAcquire = false;
    for (ArmedFailure& armed : gFailures) armed = {};
}

}  // namespace host
