// The light table and its identity state.
#include "engine3d/light_table.h"

float LightTable[256];

void InitLightTable() {
    for (int i = 0; i < 256; ++i) LightTable[i] = static_cast<float>(i);
}
