// The hiscore screen's pages and the page selectors its buttons step.
#pragma once

#include <cstdint>

// Pages of the hiscore screen, by the selected button.
enum : int32_t {
    HISCORE_PAGE_ARCADE = 0,
    HISCORE_PAGE_GP = 1,
    HISCORE_PAGE_CHAMP = 2,
    HISCORE_PAGE_LADDER = 3,
    HISCORE_PAGE_EXIT = 4,
};

// The circuit of each lap page (0 to CircuitCount - 1) and the rule set of the championship and
// ladder pages (0 Arcade, 1 Grand Prix).
extern int16_t HiscoreArcadeCircuit;
extern int16_t HiscoreGpCircuit;
extern int16_t HiscoreChampSet;
extern int16_t HiscoreLadderSet;

// At each front-end start: both lap pages on the record's circuit (circuit 0 when it holds none
// or one not offered), the rule-set pages on Arcade.
void ResetHiscoreSelectors();

// Builds the eight rows of a page; the exit page blanks them, any other number does nothing.
void DrawHiscorePage(int32_t page);
