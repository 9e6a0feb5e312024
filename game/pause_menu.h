// The pause menu and the race's display options. The menu is not drawn yet: a paused race waits
// for START to go on.
#pragma once

// The first paused step; every paused step; every paused frame.
void PauseMenuSetup();
void UpdatePauseMenu();
void DrawPauseMenu();
// The projection for the record's draw distance.
void ApplyDrawDistance();
