// kestrel-world-frames DATADIR OUTDIR [CIRCUIT [wet [COUNT]]]: loads a circuit of a data set as the
// race does and writes COUNT frames (6 unless given) from a camera riding its racing line round a
// lap, with sky, backdrop, scenery and the racing-line aid, as OUTDIR/world_NN[_wet]_K.png. Without
// a circuit it draws every circuit in the dry.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/host.h"
#include "tools/world_frames.h"

int main(int argc, char** argv) {
    if (argc < 3 || argc > 6) {
        std::fprintf(stderr, "usage: kestrel-world-frames DATADIR OUTDIR [CIRCUIT [wet [COUNT]]]\n");
        return 2;
    }
    const int first = argc > 3 ? std::atoi(argv[3]) : 0;
    const int last = argc > 3 ? first : 17;
    const bool wet = argc > 4 && std::strcmp(argv[4], "wet") == 0;
    const int count = argc > 5 ? std::atoi(argv[5]) : 6;
    if (first < 0 || first > 17 || count < 1 || count > 1000) {
        std::fprintf(stderr, "kestrel-world-frames: circuit 0 to 17, 1 to 1000 frames\n");
        return 2;
    }
    host::Settings settings;
    settings.dataRoot = argv[1];
    settings.backend = host::Backend::Headless;
    settings.backendChosen = true;
    settings.fastClock = true;
    if (!host::Start(settings)) return 1;
    std::string error;
    bool done = true;
    for (int id = first; id <= last && done; ++id) done = tools::DumpWorldFrames(id, wet, count, argv[2], error);
    host::Stop();
    if (!done) {
        std::fprintf(stderr, "kestrel-world-frames: %s\n", error.c_str());
        return 1;
    }
    std::printf("kestrel-world-frames: wrote the frames under %s\n", argv[2]);
    return 0;
}
