// The pit-stop menu as it stands.
#include "game/pit_menu.h"

void UpdatePitMenu(int32_t) {}
void BuildPitMenu() {}
