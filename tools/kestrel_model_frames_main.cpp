// kestrel-model-frames DATADIR OUTDIR [MODEL]: draws a car model of the data set from two angles
// on the headless display and writes the frames as OUTDIR/car_front_left.png and
// OUTDIR/car_rear_right.png.
#include <cstdio>
#include <string>

#include "host/host.h"
#include "tools/default_car.h"
#include "tools/model_frames.h"

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: kestrel-model-frames DATADIR OUTDIR [MODEL]\n");
        return 2;
    }
    if (!tools::StartHeadlessHost(argv[1])) return 1;
    const std::string model = argc == 4 ? argv[3] : tools::DEFAULT_CAR_MODEL;
    std::string error;
    const bool done = tools::DumpModelFrames(
        model, {{"front_left", tools::FRONT_LEFT_VIEW}, {"rear_right", tools::REAR_RIGHT_VIEW}}, argv[2],
        error);
    host::Stop();
    if (!done) {
        std::fprintf(stderr, "kestrel-model-frames: %s\n", error.c_str());
        return 1;
    }
    std::printf("kestrel-model-frames: wrote %s/car_front_left.png and %s/car_rear_right.png\n",
                argv[2], argv[2]);
    return 0;
}
