// The program's control words.
#include "platform/control_words.h"

// Defines the shared control words; constant initialisers set them before any code can read them.
std::atomic<int32_t> Quit{0};
std::atomic<int32_t> NextRun{NEXT_RUN_NORMAL};
std::atomic<int32_t> ProgramPhase{PHASE_STARTUP};
std::atomic<int32_t> MenuInputMode{1};
std::atomic<int32_t> AppActive{1};
std::atomic<int32_t> VBLPaused{0};
host::WindowHandle MainWindow = 0;
