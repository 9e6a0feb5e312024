// The pause menu over a paused race, the options menu and its four pages (screen, display, sound
// and controls), whose settings take effect in the race at once.
#pragma once

#include "game/menus/in_race_menu.h"

// The first paused step: the race sound silenced, the music paused, the pause menu on show.
void PauseMenuSetup();
// The pause menu again from a page or a confirmation (the sound stays as the pause left it).
void PauseMenuReturn();
void OptionsMenuSetup();
void ScreenOptionsSetup();
void DisplayOptionsSetup();
void SoundOptionsSetup();
void ControlOptionsSetup();

// YES to the pause menu's session item: every player car still running retires, and the session
// ends (in a playback, the playback stops), whichever player paused.
void EndSessionYes();

// Once per race step after the clock, with two players: on two machines whose link has been
// given up or has ended, the other machine's player leaves the race (the car retires and stays
// out), and the session ends (exit 7 in the race, 5 before it, with a fade) once nobody races
// on; a playback takes that player out at the same moment of the race.
void RetireLeavingPlayers();
// A session that is not a playback starts: no machine has gone yet.
void ForgetLeavingPlayers();
// YES to abandoning the race or the championship: back to the menus.
void AbandonYes();
