// The front end's art for the default data set, drawn here in the look of the title picture
// (night-blue glass, a red accent, cream-to-orange titles): the panel pictures, titles and
// sub-titles (BACKGRND), the teams' car pictures, driver portraits and the helmet (TEAM), the screens'
// pictures (INFO1, INFO2), the circuit maps drawn from the circuits' own plans, the label
// pictures, plates and slider pieces (FEATURES), and the background tile "fback.spr".
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/resource_set_writer.h"
#include "tools/spr_writer.h"

namespace tools {

// A picture being drawn, one texel per layout unit (each texel row shows two screen rows):
// 0xAARRGGBB, alpha 0 for clear.
struct ArtCanvas {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    ArtCanvas(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h, 0) {}
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// a + (b - a) t per colour channel (0xRRGGBB), t limited to 0 .. 1.
uint32_t MixColour(uint32_t a, uint32_t b, double t);

// Lays colour over a texel with coverage a (0 to 1); a clear texel takes the colour and the
// coverage as its alpha. Texels outside the canvas are left alone.
void PaintArt(ArtCanvas& c, int x, int y, uint32_t rgb, double a);

// Lettering from a coverage mask of w x h texels (cover(tx, ty) 0 to 1) with its top-left corner
// at (x0, y): an outline of `edge`, the mask grown by `grow` texels each way and strengthened by
// `strength`, then the fill shaded from `top` to `bottom` down the rows.
void PaintLettering(ArtCanvas& c, int x0, int y, int w, int h,
                    const std::function<double(int, int)>& cover, int grow, double strength,
                    uint32_t edge, uint32_t top, uint32_t bottom);

// The part (x, y, w, h) of a canvas as a direct-colour image for the texture loader, clear where
// the canvas is clear. A part that is clear throughout becomes the smallest image (8 x 1).
SprImage CutImage(const ArtCanvas& canvas, int x, int y, int w, int h);

// The entries of each set, by set name ("BACKGRND", "TEAM", "INFO1", "INFO2", "FEATURES").
// TEAM's car pictures are drawn by the engine on the headless display: the host is started for
// them and stopped again (see DrawTeamCarPictures). False with the reason when they cannot be.
bool FrontEndArtEntries(const std::string& set, std::vector<ResourceEntry>& entries,
                        std::string& error);
// The same, empty on failure.
std::vector<ResourceEntry> FrontEndArtEntries(const std::string& set);

// The background tile: a 64 x 64 picture of 256 colours in the form the background reader takes.
std::vector<uint8_t> FrontEndBackgroundFile();

// Writes the five sets and "fback.spr" under dataRoot/FRONTEND. False with the reason on failure.
bool WriteFrontEndArt(const std::string& dataRoot, std::string* error);

}  // namespace tools
