// The credits sequence. It has nothing to show yet and returns at once.
#include "frontend/credits/credits.h"

uint32_t RunCredits() {
    return 0;
}
