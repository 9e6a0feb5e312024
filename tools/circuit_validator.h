// The circuit validator: loads a built circuit with the game's own loaders and checks every rule
// they and the race rely on, refusing a circuit that breaks one.
#pragma once

#include <cstdint>
#include <string>

#include "tools/circuit_builder.h"

namespace tools {

// Checks a built circuit of row `id` of the circuit table: the world file's tables and tags (both
// tag searches and both section-count rules agree), track cells that wind the right way and
// sections that overlap only where one bridges another, racing lines the loader takes, three lanes
// on the tarmac and the pit lane and boxes on the ground, gates in order round the lap, the timing,
// pit and tunnel lines across the lanes and crossed once a lap, grid slots on the grid behind the
// start line, target speeds a car can hold, a lap length that suits the reference lap, and the
// bridge and tunnels the circuit must have. True when all hold, else false with `error`.
//
// It loads into the game's tables (the track, the lines and the data files), which it leaves
// empty, and takes its memory from the memory pool, setting one up for itself when there is none.
bool ValidateCircuit(const BuiltCircuit& circuit, int32_t id, std::string& error);

}  // namespace tools
