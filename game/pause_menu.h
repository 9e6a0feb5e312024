// The pause menu over a paused race, the options menu and its four pages (screen, display, sound
// and controls), whose settings take effect in the race at once, and the race's draw distance.
#pragma once

#include "game/in_race_menu.h"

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
// (in a playback, the playback stops).
void EndSessionYes();
// YES to abandoning the race or the championship: back to the menus.
void AbandonYes();

// The projection for GameVars.DrawDistance (a value past MAX becomes HIGH) and the texture
// filter for GameVars.Filtering. The race set-up and the screen options page call it.
void ApplyDrawDistance();
