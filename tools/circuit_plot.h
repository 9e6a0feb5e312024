// A plan of the loaded circuit: its track sections coloured by surface, the walls, the three lanes
// and the racing line, the pit lane and boxes, the timing, pit and tunnel lines, the grid slots
// and the crowd points, drawn into an RGB picture.
#pragma once

#include <cstdint>
#include <vector>

namespace tools {

struct Plot {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgb;  // width x height x 3, row by row from the top
};

// Draws what LoadWorld loaded (TrackSections, the racing lines and the circuit data tables), the
// longer side `pixels` wide, north (+z) up. An empty plot when no track is loaded.
Plot PlotLoadedCircuit(uint32_t pixels);

}  // namespace tools
