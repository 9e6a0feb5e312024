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

// The words of a title picture in a language (0 English, 1 French, 2 German, 3 Spanish, 4 Italian,
// 5 the second English set), in UTF-8: a section title by its section number, or a sub-title by
// its kind (0 the product, 1 Arcade, 2 Grand Prix). Empty for a number that has none.
const char* TitleWords(int number, bool section, int language);

// The lettering of the titles: the size it is drawn at and the room it has, in texels of the
// picture. A title too wide for its room is narrowed, down to TITLE_NARROWEST of its width, and
// only when that is not enough drawn smaller, down to TITLE_SMALLEST_PIXELS.
constexpr int SECTION_TITLE_PIXELS = 34, SECTION_TITLE_ROOM = 220;
constexpr int SUBTITLE_PIXELS = 30, SUBTITLE_ROOM = 196;
constexpr int TITLE_SMALLEST_PIXELS = 16;
constexpr float TITLE_NARROWEST = 0.65f;
constexpr float TITLE_SLANT = 0.18f;
struct TitleLettering {
    int pixels;
    float widthScale;
};
// How a title's words are drawn to fit `room`, starting from `pixels`.
TitleLettering TitleLetteringFor(const std::string& text, int pixels, int room);

// The entries of each set, by set name ("BACKGRND", "TEAM", "INFO1", "INFO2", "FEATURES"), with
// the titles in `language`. TEAM's car pictures are drawn by the engine on the headless display:
// the host is started for them and stopped again (see DrawTeamCarPictures). False with the
// reason when they cannot be.
bool FrontEndArtEntries(const std::string& set, std::vector<ResourceEntry>& entries,
                        std::string& error, int language = 0);
// The same, empty on failure.
std::vector<ResourceEntry> FrontEndArtEntries(const std::string& set, int language = 0);

// The background tile: a 64 x 64 picture of 256 colours in the form the background reader takes.
std::vector<uint8_t> FrontEndBackgroundFile();

// Writes the five sets and "fback.spr" under dataRoot/FRONTEND, the titles in `language`. False
// with the reason on failure.
bool WriteFrontEndArt(const std::string& dataRoot, int language, std::string* error);

}  // namespace tools
