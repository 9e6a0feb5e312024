// The functions of the circuit and session screens.
// Still empty: the screens show their buttons.
#include "frontend/screens/screen_functions.h"

void update_circuit(uint32_t, uint32_t, uint32_t) {}
void update_qualify(uint32_t, uint32_t, uint32_t) {}
