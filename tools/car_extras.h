// The rest of what the race draws of its cars, for the default data: the start-light gantry
// (stored ready to draw), the driver's helmet and its texture, the four car shadows and the
// effect sprites of the SPRITES set.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/resource_set_writer.h"
#include "tools/spr_writer.h"
#include "tools/wmf_writer.h"

namespace tools {

// The gantry as a model: a dark housing with five columns of two lamps each (the lamps at
// x = 398 - 160 i and y = +-55, on both faces), hoods above them and a stay above the housing.
WmfModel StartLightsGantry();
// A model in the form the engine holds a loaded model in, which the start lights are stored in:
// each part's header with its counts, 6-byte vertices, the polygon list and one colour word per
// polygon, its low byte the polygon's light. `lights` gives each part's polygons' light in
// order. Nothing when a part holds too much for the 16-bit offsets.
std::vector<uint8_t> LoadedFlatColourModel(const WmfModel& model,
                                           const std::vector<std::vector<uint8_t>>& lights);
// INGAME/STARTLT.WMF.
std::vector<uint8_t> StartLightsFile();

// The helmet, centred on its own origin (lateral, up, forward); textured by the loader with one
// sprite seen from the side. INGAME/HELMET.WMF.
WmfModel HelmetShape();
// The helmet's side view: forward to the right, its top at the top; a dark visor at the front.
SprImage DrawHelmet();

// A car's shadow from above, forward to the right and the car's left at the top, for the shadow
// quad; without the front or the rear wing for a car that lost it. 16 colours: 0 clear, 1 shadow.
SprImage DrawCarShadow(bool frontWing, bool rearWing);
// The ribbon of the racing-line aid and the tyre tracks: an opaque band down the middle.
SprImage DrawRacelineSprite();
// A round glow, white in the middle; its colour comes from whoever draws it.
SprImage DrawGlowSprite();
// The position marker: an arrow that points down on the screen, inside a 2-texel border that the
// race trims off.
SprImage DrawPointerSprite();

// The entries of the SPRITES set: "HELMET.SPR", "RACELINE.SPR", "GLOW.SPR" and "POINTER.SPR".
std::vector<ResourceEntry> CarSpriteSetEntries();

// Writes INGAME/STARTLT.WMF, INGAME/HELMET.WMF, EXTRA/CAR_SHDW.SPR, CAR01, CAR10, CAR11 and the
// SPRITES set, each only when its bytes changed. False, with the reason, on failure.
bool WriteCarExtras(const std::string& dataRoot, std::string* error = nullptr);

}  // namespace tools
