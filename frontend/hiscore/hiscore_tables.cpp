// The hiscore tables. Their default rows come with the hiscore program; until then the defaults
// leave the tables as the record holds them.
#include "frontend/hiscore/hiscore_tables.h"

void InitHiscores() {}
