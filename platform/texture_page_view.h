// The texture-page debug view: the 15 work pages drawn as tiles over the screen.
#pragma once

// Draws page i as a 128 x 128 tile at column i / 4, row i mod 4 (tiles in the fourth row reach
// below the screen and are left out by the 2-D triangles). The programs call it after their 2-D
// drawing while their debug switch is on.
void ShowTexturePages();
