// The program's control words: what every module reads to know whether the program is ending,
// what runs next, which program runs now and whether the window has the focus.
#pragma once

#include <atomic>
#include <cstdint>

#include "host/window.h"

// Next-step requests and program phases.
enum : int32_t { NEXT_RUN_NORMAL = 0, NEXT_RUN_SEQUENCE = 1, NEXT_RUN_CREDITS = 3 };
enum : int32_t { PHASE_STARTUP = 0, PHASE_FRONT_END = 1, PHASE_RACE = 2, PHASE_SEQUENCE = 3 };

// The timer threads read some of them, so they are atomic.
extern std::atomic<int32_t> Quit;
extern std::atomic<int32_t> NextRun;
extern std::atomic<int32_t> ProgramPhase;
extern std::atomic<int32_t> MenuInputMode;  // 1: the fixed menu keys; 0: the race's key preset
extern std::atomic<int32_t> AppActive;
extern std::atomic<int32_t> VBLPaused;

extern host::WindowHandle MainWindow;
