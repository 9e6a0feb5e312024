// The pages around a session that are not tables: the single race's session titles, the message
// at the end of a race and the scrolling starting grid before every race session.
#pragma once

#include <cstdint>

// Page callbacks: the single race's practice and qualifying titles, and the end-of-race message
// ("CONGRATULATIONS" with the place, "SORRY", or the duel's result).
void ShowPracticeTitle();
void ShowQualifyingHeader();
void ShowSingleRaceTitle(const char* title, int32_t offset);
void ShowSessionEndMessage();
// What that page says to this machine's player, through the debug output (once, as the race's
// end shows it).
void PrintSessionEndMessage();

// The grid sequence before a race session: the title block, then the grid in pairs scrolling in
// from the right, over and over until PUSH ENTER ends it (any other button held runs it four
// times as fast). Returns once it has faded out.
void RunGridSequence();
// Its step (per input slot) and its frame callback.
void GridInput();
void GridFrame();
// The title block at x offset `x` (drawn only within -320..320) and one grid place i at (x, y)
// (drawn only within -160..352).
void ShowStartingGrid(int32_t x);
void DrawGridSlot(int32_t x, int32_t y, int32_t i);

// The grid sequence's state: the scroll position, stage, timers and steps per frame.
struct GridSequenceState {
    int32_t Scroll;
    int32_t Stage;
    int32_t Hold;
    int32_t ScrollTimer;
    int32_t StepsPerFrame;
};
extern GridSequenceState GridState;
// One step of the scroll as the sequence takes it, StepsPerFrame times a frame.
void AdvanceGrid();
