// The menus' background. Not drawn yet: the menus stand on the clear colour.
#include "frontend/engine/background.h"

void LoadFrontEndPicture(const char*) {}

void DrawFrontEndPicture() {}
