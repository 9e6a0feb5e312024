// The default cars' body: a low-polygon single-seater (rear wing, front wing, nose, cockpit, engine
// cover with its airbox, side pods, floor and gearbox) built in code, and its livery drawn in
// code, for the CARMODS and CARS sets of the default data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/resource_set_writer.h"
#include "tools/spr_writer.h"
#include "tools/wmf_writer.h"

namespace tools {

// The body's parts in chain order. The car drawing hides part 0 when the rear wing is lost and
// part 1 when the front wing is.
enum CarBodyPart {
    CAR_REAR_WING,
    CAR_FRONT_WING,
    CAR_NOSE,
    CAR_COCKPIT,
    CAR_ENGINE_COVER,
    CAR_SIDE_PODS,
    CAR_FLOOR,
    CAR_BODY_PARTS
};

// A team's colours as 0xRRGGBB.
struct LiveryColours {
    uint32_t base = 0x16306A;    // the body
    uint32_t accent = 0xF07A1E;  // stripes, chevron, endplates
    uint32_t trim = 0xF2F0EA;    // number roundel and pinstripes
};

constexpr uint16_t LIVERY_WIDTH = 256;
constexpr uint16_t LIVERY_HEIGHT = 128;

// The livery texture's name in the CARS set, and the body's file in the CARMODS set.
inline const char* const DEFAULT_LIVERY_NAME = "LIVERY00";
inline const char* const DEFAULT_CAR_MODEL = "BODY00.WMF";

// Car-local coordinates are (lateral, up, forward) in world units, "up" growing towards the
// ground as world heights do: the body spans lateral -156..156, up -128..-4, forward -306..332,
// around wheels at lateral 130, up -30 and forward 156 (front) and -190 (rear).
WmfModel DefaultCarBody(const std::string& liveryName = DEFAULT_LIVERY_NAME);

// The body at the two lower levels of detail, in the same livery: the far body (parts rear wing,
// tub, front wing, side pods, floor; about a third of the polygons) and the minimal body (rear
// wing, front wing, tub, side pods as boxes and a four-sided tub).
WmfModel FarCarBodyModel(const std::string& liveryName = DEFAULT_LIVERY_NAME);
WmfModel MinimalCarBodyModel(const std::string& liveryName = DEFAULT_LIVERY_NAME);

// The livery: 256 x 128 texels in direct colour. The left half is the car seen from above, the
// right half its side (top) and its front and back (bottom), as DefaultCarBody maps them.
SprImage DrawCarLivery(const LiveryColours& colours = LiveryColours{});

// The entries of the two sets: "BODY00.WMF" for CARMODS and "LIVERY00.SPR" for CARS.
std::vector<ResourceEntry> DefaultCarModelEntries();
std::vector<ResourceEntry> DefaultCarTextureEntries();

// Helpers the other car writers share: a box of six faces facing out (lateral x0..x1, up y0..y1,
// forward z0..z1); a file written only when its bytes differ from what is there; a resource set
// (directory/NAME.PTH and .DAT) written the same way. The writers are false on failure.
void AddBox(WmfPart& part, int x0, int x1, int y0, int y1, int z0, int z1);
bool WriteIfChanged(const std::string& path, const std::vector<uint8_t>& bytes);
bool WriteSetIfChanged(const std::string& directory, const std::string& name,
                       const std::vector<ResourceEntry>& entries, std::string* error);

// Writes dataRoot/INGAME/CARMODS and CARS (.PTH and .DAT), each only when its bytes changed.
// False, with the reason in `error` when given, on failure.
bool WriteDefaultCarModels(const std::string& dataRoot, std::string* error = nullptr);

}  // namespace tools
