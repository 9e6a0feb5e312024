// The picture laid behind every menu: one small tile repeated over the screen under a colour
// gradient.
#pragma once

// Loads "frontend\<name>.spr" as the background's texture; the front end calls it at its start.
void LoadFrontEndPicture(const char* name);

// Draws the background over the whole screen, first in every frame.
void DrawFrontEndPicture();
