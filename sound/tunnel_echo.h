// The tunnel echo: the reverb that follows the viewed car into a tunnel and out of it.
#pragma once

#include <cstdint>

// The echo's level (0 to 48), moved by 16 each step towards the viewed car's tunnel state; 0
// when a race or a circuit starts.
extern int32_t TunnelEchoLevel;

// Once a race step, with whether the viewed car is in a tunnel: the reverb turned on and made
// deeper, or made shallower and turned off, 16 a step.
void UpdateTunnelEcho(bool inTunnel);
