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

// YES to the pause menu's session item: the players' running cars retire and the session ends
// (in a playback, the playback stops). When two players race, only the one who paused retires,
// and the race goes on while the other still races.
void EndSessionYes();

// How long this machine's player, retired while the other races on, watches their own car
// before the view goes to the other player's.
constexpr uint16_t RETIRED_VIEW_FRAMES = 120;

// A player leaves the race: the player's running car retires (no time extension brings it back)
// and the player's race is over from the race moment `from` (SteadyClock) on. The session ends
// (exit 7 in the race, 5 before it, with a fade) once no player races on; true then.
bool RetirePlayer(int32_t player, uint32_t from);
// Once per race step after the clock, with two players: in a playback, each player who left the
// recorded race leaves it at the same moment; otherwise, on two machines whose link has been
// given up or has ended, the other machine's player leaves the race.
void RetireLeavingPlayers();
// A session that is not a playback starts: nobody has left it yet.
void ForgetLeavingPlayers();
// YES to abandoning the race or the championship: back to the menus.
void AbandonYes();
