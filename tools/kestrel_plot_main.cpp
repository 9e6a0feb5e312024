// kestrel-plot DATA_DIR CIRCUIT OUT.png [PIXELS]: loads a circuit of a data set as the race does
// and draws its plan.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "race/game_vars_block.h"
#include "host/files.h"
#include "host/png.h"
#include "platform/frame_pacing.h"
#include "platform/memory_pool.h"
#include "race/world_file.h"
#include "tools/circuit_plot.h"
#include "tools/resource_set_writer.h"

int main(int argc, char** argv) {
    if (argc < 4 || argc > 5) {
        std::fprintf(stderr, "usage: kestrel-plot DATA_DIR CIRCUIT OUT.png [PIXELS]\n");
        return 2;
    }
    const int circuit = std::atoi(argv[2]);
    const int pixels = argc == 5 ? std::atoi(argv[4]) : 1600;
    if (circuit < 0 || circuit > 17 || pixels < 64 || pixels > 8192) {
        std::fprintf(stderr, "kestrel-plot: circuit 0 to 17, 64 to 8192 pixels\n");
        return 2;
    }
    host::SetDataRoot(argv[1]);
    std::vector<uint8_t> pool(size_t{16} * 1024 * 1024);
    InitMemoryPool(pool.data(), 16 * 1024);
    GameVars.Circuit = static_cast<int16_t>(circuit);
    GameVars.Difficulty = 2;
    GameVars.Weather = 0;
    FrameStep = 2;
    LoadWorld();  // a circuit that cannot be loaded ends the program with the reason
    const tools::Plot plot = tools::PlotLoadedCircuit(static_cast<uint32_t>(pixels));
    if (plot.rgb.empty() ||
        !tools::WriteBytes(argv[3], host::EncodePng(plot.rgb, plot.width, plot.height))) {
        std::fprintf(stderr, "kestrel-plot: cannot write %s\n", argv[3]);
        return 1;
    }
    std::printf("kestrel-plot: circuit %d, %ux%u pixels, %s\n", circuit, plot.width, plot.height,
                argv[3]);
    return 0;
}
