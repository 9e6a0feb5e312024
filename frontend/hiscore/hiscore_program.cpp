// The hiscore program. It has nothing to show yet and returns at once.
#include "frontend/hiscore/hiscore_program.h"

uint32_t RunHiscores() {
    return 0;
}
