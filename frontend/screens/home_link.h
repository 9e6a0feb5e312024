// The home screen's start-up of the two-machine link, as other code and tests see it.
#pragma once

#include <cstdint>

// The record's seed as it was when this machine opened the link.
extern uint16_t LinkSeed;

// The checksum both machines exchange at the link's start: the race fields of the record as the
// reset of a new linked game will leave them. Machines whose records would start different
// races refuse the link.
uint32_t LinkedStartChecksum();
