// The front end's sprite sets. None are drawn yet: the title sprites and labels have no pictures
// and the menus show their texts.
#include "frontend/engine/sprite_sets.h"

void DefineFrontEndSprites() {}
