// The end-of-race menu: after a race session's result pages, what comes next (the next round, a
// replay of the race, the race again, or the menus).
#pragma once

// Sets up the menu and runs its page until a choice has faded out (or the page's idle time-out
// chose to leave); on return GameVars.RaceExit holds the choice and no menu is on show.
void EndRaceMenuSetup();

// The menu's own block set-up, without running its page: items, cursor and handlers.
void EndRaceMenuPrepare();

// The page the menu runs on: by default a prompt page of the in-race page runner over the
// results backdrop, its draw callback EndRaceMenuFrame; a test puts a player's choice in its
// place.
extern void (*EndRaceMenuPage)();

// The menu page's draw callback: the block drawn afresh once a frame.
void EndRaceMenuFrame();
