// The front end's sprite sets: every picture of the menus as sprite frames, defined when the
// front end starts.
#pragma once

// The loader InitSprites runs at each front-end start: the frames of the panels, titles, screen
// pictures, labels and sliders.
void DefineFrontEndSprites();
