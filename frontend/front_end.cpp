// The front-end programs. For now the menus wait for a key: Escape quits the game, Return starts
// a race; the sequence runner has nothing to show yet.
#include "frontend/front_end.h"

#include <cstring>

#include "engine3d/geometry.h"
#include "host/keyboard.h"
#include "host/window.h"
#include "platform/control_words.h"
#include "platform/game_record.h"
#include "platform/input_tick.h"
#include "platform/memory_pool.h"
#include "sound/cd_audio.h"

namespace {

constexpr uint8_t SCAN_ESCAPE = 0x01;
constexpr uint8_t SCAN_RETURN = 0x1C;
constexpr uint32_t FRAME_WAIT_MS = 20;

// True when the key went down since the previous look.
bool Pressed(const uint8_t* keys, const uint8_t* previous, uint8_t scanCode) {
    return (keys[scanCode] & 0x80) && !(previous[scanCode] & 0x80);
}

}  // namespace

uint32_t RunFrontEnd() {
    NoOpPoolHook();
    InitMemoryPool(nullptr, 0);
    TrapVBL();

    // A key already held when the menus open (from the title or a race) does not count.
    uint8_t previous[256] = {};
    host::ReadKeyState(previous);
    for (;;) {
        host::PumpMessages();
        if (Quit == 1) return 0;

        uint8_t keys[256] = {};
        if (host::ReadKeyState(keys)) {
            if (Pressed(keys, previous, SCAN_ESCAPE)) {
                Quit = 1;
                NextRun = NEXT_RUN_NORMAL;
                return 0;
            }
            if (Pressed(keys, previous, SCAN_RETURN)) break;
            std::memcpy(previous, keys, sizeof previous);
        }
        host::WaitMessage(FRAME_WAIT_MS);
    }

    StopCDAudio();
    StopVBL();
    Record->ScreenWidth = 640;
    Record->ScreenHeight = 480;
    DumpGameRecord();
    NextRun = NEXT_RUN_NORMAL;
    return 0;
}

uint32_t RunSequence() {
    SetProjection(640.0f, 480.0f, 27000.0f, 320.0f, 80.0f);
    // Each sequence program takes the pool afresh.
    NoOpPoolHook();
    InitMemoryPool(nullptr, 0);
    return 0;
}
