// The light table: maps a polygon corner's 8-bit light code to its light value.
#pragma once

// Light value of each code; the identity (entry i = i) except while a car is being drawn.
extern float LightTable[256];

// Puts LightTable back to the identity.
void InitLightTable();
