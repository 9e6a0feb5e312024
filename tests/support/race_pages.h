// The pages between a race's sessions (the session's title, the grid, the results, the
// standings) wait for ENTER; an end-to-end run that is not about them passes them as a player
// would.
#pragma once

namespace testing_support {

// Once per displayed frame of the race program: while a page shows, Return goes down and up
// every 16 frames. True while a page shows (the caller leaves its own keys alone then).
bool PassRacePages();

// The same with the end-of-race menu left to the caller (a run that chooses on it with keys).
bool PassSessionPages();

// The end-of-race menu answered at once with what an idle player gets: MAIN MENU after a single
// race, CONTINUE in a series (PassRacePages installs it too).
void AnswerEndRaceMenuByDefault();

}  // namespace testing_support
