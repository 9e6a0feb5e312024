// The front-end programs (first build: return at once).
#include "frontend/front_end.h"

uint32_t RunFrontEnd() { return 0; }
uint32_t RunSequence() { return 0; }
