// The end-of-race menu: after a race session's result pages, what comes next.
#pragma once

// Runs the menu; on return GameVars.RaceExit holds the choice. The menu is not drawn yet: the
// choice is the one an idle player gets in a single race (back to the menus, as the page's idle
// time-out chooses) and the one the cursor starts on in a series (the next round).
void EndRaceMenuSetup();
