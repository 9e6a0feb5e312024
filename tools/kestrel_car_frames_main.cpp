// kestrel-car-frames DATADIR OUTDIR [CIRCUIT]: loads a circuit of the data set and its cars as
// the race does and writes OUTDIR/grid.png (the full field on the grid, seen from behind the last
// car) and OUTDIR/close.png (the pole car close up).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/host.h"
#include "tools/car_frames.h"
#include "tools/model_frames.h"

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: kestrel-car-frames DATADIR OUTDIR [CIRCUIT]\n");
        return 2;
    }
    const int circuit = argc == 4 ? std::atoi(argv[3]) : 0;
    if (circuit < 0 || circuit > 17) {
        std::fprintf(stderr, "kestrel-car-frames: circuit 0 to 17\n");
        return 2;
    }
    if (!tools::StartHeadlessHost(argv[1])) return 1;
    std::string error;
    const bool done = tools::DumpCarFrames(circuit, argv[2], error);
    host::Stop();
    if (!done) {
        std::fprintf(stderr, "kestrel-car-frames: %s\n", error.c_str());
        return 1;
    }
    std::printf("kestrel-car-frames: circuit %d, wrote %s/grid.png and %s/close.png\n", circuit,
                argv[2], argv[2]);
    return 0;
}
