// The dressing of a built circuit: scenery cells holding the track's own surface, walls and
// tunnel roofs and a ground of grass, the object sets (trees, grandstands, pit buildings, marshal
// posts, hoardings, bridge piers), the far scenery (a ring of hills over a plain) and the 16
// backdrop images of the circuit's letter, all drawn in code.
#pragma once

#include <string>
#include <vector>

#include "tools/circuit_builder.h"
#include "tools/circuit_files_writer.h"

namespace tools {

// The world textures the scenery adds to a circuit's names, after the track's own.
const std::vector<std::string>& SceneryTextureNames();

// The UV entries the scenery's polygons select, appended after the track's own entries (which
// the section grids select, so the world loader turns them): one per world texture, whole.
std::vector<UVEntry> SceneryUVEntries(size_t textures);

// Dresses a built circuit: adds the scenery cells to its world file, INSTS.DAT, MEDIUM.DAT and
// FARSTUFF.DAT to its RESOURCE set, draws the scenery textures into its TEXTURES set and makes
// its BACKGRND set. The world file must name the track's textures and SceneryTextureNames(),
// and hold SceneryUVEntries of all its textures from index `firstEntry`. False with the
// reason when something does not fit.
bool DressCircuit(const CircuitDesign& design, size_t firstEntry, BuiltCircuit& circuit,
                  std::string& error);

}  // namespace tools
