// The start lights, the helmet, the car shadows and the effect sprites of the default data.
#include "tools/car_extras.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "platform/bytes.h"
#include "tools/default_car.h"
#include "tools/race_sprites.h"

namespace tools {

namespace {

// ---- Models ------------------------------------------------------------------------------------

size_t Align4(size_t n) {
    // Adding 3 and clearing the low two bits rounds up to a multiple of four: 62 gives 64, and 68
    // stays 68.
    return (n + 3) & ~size_t{3};
}

// Lamp columns and rows of the gantry, where the race puts the lamps' glows.
constexpr int LAMP_COUNT = 5;
constexpr int FIRST_LAMP_X = 398;
// The step is negative, so lamp 0 has the largest x and the five columns run 398, 238, 78, -82,
// -242.
constexpr int LAMP_STEP_X = -160;
constexpr int LAMP_ROW_Y = 55;

// Grey levels for StartLightsFile; LoadedFlatColourModel repeats each one in three colour bytes.
constexpr uint8_t HOUSING_LIGHT = 44;
constexpr uint8_t LENS_LIGHT = 14;
constexpr uint8_t HOOD_LIGHT = 26;
constexpr uint8_t STAY_LIGHT = 64;

// A flat square facing -z (front) or +z (back) at depth z.
void Lens(WmfPart& part, int x, int y, int z, int half, int facing) {
    // The corners are added in order round the edge, as FacingQuad takes them. No vertex is shared
    // with other lenses, so the gantry's 20 lenses put 80 vertices into the housing, which counts
    // towards the limit of 255 in a part.
    const uint8_t a = AddVertex(part, static_cast<int16_t>(x - half),
                                static_cast<int16_t>(y - half), static_cast<int16_t>(z));
    const uint8_t b = AddVertex(part, static_cast<int16_t>(x + half),
                                static_cast<int16_t>(y - half), static_cast<int16_t>(z));
    const uint8_t c = AddVertex(part, static_cast<int16_t>(x + half),
                                static_cast<int16_t>(y + half), static_cast<int16_t>(z));
    const uint8_t d = AddVertex(part, static_cast<int16_t>(x - half),
                                static_cast<int16_t>(y + half), static_cast<int16_t>(z));
    part.polygons.push_back(FacingQuad(part, a, b, c, d, {0, 0, static_cast<int16_t>(facing)}));
}

// Rounds to nearest, halves away from zero, so -14.5 becomes -15. The value must fit 16 bits, as
// the cast does not clamp.
int16_t Round16(double v) {
    return static_cast<int16_t>(std::lround(v));
}

// ---- Images ------------------------------------------------------------------------------------

// A 16-colour image filled with index 0.
SprImage Blank16(uint16_t width, uint16_t height, std::vector<uint16_t> palette) {
    SprImage image;
    image.form = SprForm::Colours16;
    image.width = width;
    image.height = height;
    // Callers list just the colours they use; the rest of the 16 entries become 0.
    palette.resize(16, 0);
    image.palette = std::move(palette);
    image.pixels.assign(static_cast<size_t>(width) * height, 0);
    return image;
}

void Set(SprImage& image, int x, int y, uint16_t index) {
    // Texels outside the image are dropped, so an index into pixels is in range whatever the
    // caller passes.
    if (x < 0 || y < 0 || x >= image.width || y >= image.height) return;
    image.pixels[static_cast<size_t>(y) * image.width + static_cast<size_t>(x)] = index;
}

// Fills the texels whose centres lie in [x0, x1) x [y0, y1), in texels.
void FillRect(SprImage& image, double x0, double y0, double x1, double y1, uint16_t index) {
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            // Testing centres against half-open ranges lets rectangles share an edge without
            // overlapping. From 6 to 26 fills texels 6 to 25, and a start of 41.01 still takes
            // texel 41, whose centre is 41.5.
            const double cx = x + 0.5, cy = y + 0.5;
            if (cx >= x0 && cx < x1 && cy >= y0 && cy < y1) Set(image, x, y, index);
        }
}

std::vector<uint8_t> Spr(const SprImage& image) {
    // A sprite that cannot be built makes value() throw, so this failure does not come back
    // through WriteCarExtras' error string.
    return BuildSpriteSpr(image).value();
}

// Serves as palette entry 0, the index Blank16 fills with, so texels left undrawn take this
// colour.
constexpr uint16_t CLEAR = SprColour(0, 0, 0, false);

}  // namespace

WmfModel StartLightsGantry() {
    WmfModel model;
    // The lamps carry no textures; their colours are supplied separately to LoadedFlatColourModel.
    model.shadeMap = model.textureBlock = false;
    model.textures.clear();
    WmfPart housing;
    // The housing reaches 80 beyond the outer lamp centres: left is 398 - 640 - 80 = -322 and
    // right is 478.
    const int left = FIRST_LAMP_X + LAMP_STEP_X * (LAMP_COUNT - 1) - 80;
    const int right = FIRST_LAMP_X + 80;
    // The box must be added before the lenses, since StartLightsFile takes the first six polygons
    // for its faces.
    AddBox(housing, left, right, -100, 100, 4, 36);
    for (int i = 0; i < LAMP_COUNT; ++i) {
        const int x = FIRST_LAMP_X + LAMP_STEP_X * i;
        for (const int y : {-LAMP_ROW_Y, LAMP_ROW_Y}) {
            // The lenses stand two units off the housing's faces at z 4 and 36, so they do not lie
            // in the same plane as the faces.
            Lens(housing, x, y, 2, 26, -1);
            Lens(housing, x, y, 38, 26, 1);
        }
    }
    WmfPart hoods;
    for (int i = 0; i < LAMP_COUNT; ++i) {
        const int x = FIRST_LAMP_X + LAMP_STEP_X * i;
        // Each hood covers its row from y - 36 to y - 30, four units clear of the lens edge at y -
        // 26, and reaches from the housing's front face out to z -22.
        for (const int y : {-LAMP_ROW_Y, LAMP_ROW_Y})
            AddBox(hoods, x - 32, x + 32, y - 36, y - 30, -22, 4);
    }
    WmfPart stay;
    AddBox(stay, left - 360, right + 360, -134, -112, 12, 28);
    // StartLightsFile gives the parts their lights by position, so this order must match it.
    model.parts = {housing, hoods, stay};
    return model;
}

std::vector<uint8_t> LoadedFlatColourModel(const WmfModel& model,
                                           const std::vector<std::vector<uint8_t>>& lights) {
    std::vector<uint8_t> out;
    for (size_t p = 0; p < model.parts.size(); ++p) {
        const WmfPart& part = model.parts[p];
        // Offsets within a part: a 20-byte header, packed six-byte vertices, padding to four, the
        // polygons with one zero word after them, then a colour word for each polygon. With 8
        // vertices and 6 polygons the polygons start at 68, the colours at 96, and the part is 120
        // bytes long.
        const size_t vertexEnd = 20 + 6 * part.vertices.size();
        const size_t polygonsAt = Align4(vertexEnd);
        const size_t coloursAt = polygonsAt + 4 * (part.polygons.size() + 1);
        const size_t size = coloursAt + 4 * part.polygons.size();
        // The counts are stored in single bytes and the sizes in signed 16-bit fields. A part that
        // exceeds them gives an empty result, which WriteCarExtras reports as a failure.
        if (part.vertices.size() > 255 || part.polygons.size() > 255 || size > 0x7FFF) return {};
        const size_t base = out.size();
        // The pointer below is taken after this resize because growing the vector can move its
        // bytes. The zero fill also supplies the padding, the word that ends the polygons and the
        // header fields not set here.
        out.resize(base + size, 0);
        uint8_t* const b = out.data() + base;
        PutLE16(b + 4, static_cast<int32_t>(polygonsAt));
        b[6] = static_cast<uint8_t>(part.polygons.size());
        b[7] = static_cast<uint8_t>(part.vertices.size());
        PutLE16(b + 8, static_cast<int32_t>(coloursAt));
        int64_t largest = 0;
        for (size_t v = 0; v < part.vertices.size(); ++v) {
            const WmfVertex& w = part.vertices[v];
            PutLE16(b + 20 + 6 * v, w.x);
            PutLE16(b + 22 + 6 * v, w.y);
            PutLE16(b + 24 + 6 * v, w.z);
            // The sum is taken in 64 bits because three squared 16-bit coordinates can pass the
            // range of int32_t.
            largest = std::max<int64_t>(
                largest, int64_t{w.x} * w.x + int64_t{w.y} * w.y + int64_t{w.z} * w.z);
        }
        // The distance of the farthest vertex from the origin, cut to a whole number: a vertex at
        // (30, 30, 30) gives 51 from 51.96.
        PutLE16(b + 10, static_cast<int32_t>(std::sqrt(static_cast<double>(largest))));
        for (size_t k = 0; k < part.polygons.size(); ++k) {
            std::memcpy(b + polygonsAt + 4 * k, part.polygons[k].corners.data(), 4);
            // The lights need one list for each part, but a list may be short: polygons past its
            // end get the middle grey 128.
            const uint32_t l = k < lights[p].size() ? lights[p][k] : 128;
            // Repeats the level in the three low bytes, so 44 becomes 0x2C2C2C.
            PutLE32(b + coloursAt + 4 * k, l << 16 | l << 8 | l);
        }
        // The link is the distance to the next part. The last part keeps the zero from the resize,
        // which ends the chain.
        if (p + 1 < model.parts.size()) PutLE16(b + 18, static_cast<int32_t>(size));
    }
    return out;
}

std::vector<uint8_t> StartLightsFile() {
    const WmfModel gantry = StartLightsGantry();
    std::vector<std::vector<uint8_t>> lights(gantry.parts.size());
    // The housing's six faces, then its lenses; the hoods; the stay.
    lights[0] = std::vector<uint8_t>(gantry.parts[0].polygons.size(), LENS_LIGHT);
    // Starts from lens light everywhere and overwrites the faces at the front of the list.
    for (size_t face = 0; face < 6 && face < lights[0].size(); ++face) lights[0][face] = HOUSING_LIGHT;
    lights[1] = std::vector<uint8_t>(gantry.parts[1].polygons.size(), HOOD_LIGHT);
    lights[2] = std::vector<uint8_t>(gantry.parts[2].polygons.size(), STAY_LIGHT);
    return LoadedFlatColourModel(gantry, lights);
}

WmfModel HelmetShape() {
    // An ellipsoid a little longer than it is wide, its top pole above the origin; eight
    // meridians and seven rings between the poles.
    constexpr int MERIDIANS = 8, RINGS = 7;
    constexpr double LATERAL = 14.0, UP = 15.0, FORWARD = 17.0;
    constexpr double PI = 3.14159265358979323846;
    WmfModel model;
    model.shadeMap = model.textureBlock = false;
    WmfPart part;
    // The top pole has negative y because height grows downwards.
    const uint8_t top = AddVertex(part, 0, Round16(-UP), 0);
    std::vector<std::vector<uint8_t>> rings;
    for (int r = 1; r <= RINGS; ++r) {
        // Dividing by RINGS + 1 keeps the rings off the poles: they lie at 22.5 to 157.5 degrees,
        // with ring 4 on the equator at y 0.
        const double theta = PI * r / (RINGS + 1);
        std::vector<uint8_t> ring;
        for (int m = 0; m < MERIDIANS; ++m) {
            const double phi = 2 * PI * m / MERIDIANS;
            ring.push_back(AddVertex(part, Round16(LATERAL * std::sin(theta) * std::cos(phi)),
                                     Round16(-UP * std::cos(theta)),
                                     Round16(FORWARD * std::sin(theta) * std::sin(phi))));
        }
        rings.push_back(ring);
    }
    const uint8_t bottom = AddVertex(part, 0, Round16(UP), 0);
    // The shape is centred on the origin, so the sum of a face's corners points outwards and can
    // serve as its facing direction. The sum needs no scaling: four corners of at most 17 stay far
    // inside 16 bits.
    auto outward = [&part](std::initializer_list<uint8_t> corners) {
        int x = 0, y = 0, z = 0;
        for (const uint8_t c : corners) {
            x += part.vertices[c].x;
            y += part.vertices[c].y;
            z += part.vertices[c].z;
        }
        return WmfVertex{static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(z)};
    };
    for (int m = 0; m < MERIDIANS; ++m) {
        // The neighbour of meridian 7 is meridian 0, which closes the shape without a second
        // column of vertices.
        const int n = (m + 1) % MERIDIANS;
        const auto& first = rings.front();
        part.polygons.push_back(
            FacingTriangle(part, top, first[m], first[n], outward({top, first[m], first[n]})));
        // Seven rings leave six bands of quads between them; with the two caps that makes 8
        // polygons a meridian, 64 in all.
        for (size_t r = 0; r + 1 < rings.size(); ++r) {
            const auto& a = rings[r];
            const auto& b = rings[r + 1];
            part.polygons.push_back(
                FacingQuad(part, a[m], a[n], b[n], b[m], outward({a[m], a[n], b[n], b[m]})));
        }
        const auto& last = rings.back();
        part.polygons.push_back(
            FacingTriangle(part, bottom, last[n], last[m], outward({bottom, last[n], last[m]})));
    }
    model.parts = {part};
    return model;
}

SprImage DrawHelmet() {
    // White shell, a red band round it, a dark visor at the front with a glint, grey chin.
    SprImage image = Blank16(32, 32,
                             {SprColour(29, 29, 28), SprColour(26, 3, 4), SprColour(2, 3, 6),
                              SprColour(12, 14, 18), SprColour(16, 16, 16)});
    FillRect(image, 0, 8, 32, 11, 1);
    FillRect(image, 18, 11, 32, 18, 2);
    // The glint lies inside the visor's rectangle, so it has to be drawn after it.
    FillRect(image, 22, 12, 27, 13, 3);
    FillRect(image, 0, 24, 32, 32, 4);
    return image;
}

SprImage DrawCarShadow(bool frontWing, bool rearWing) {
    // The shadow quad spans forward -296..350 across the image and lateral -168..168 down it.
    SprImage image = Blank16(64, 32, {SprColour(0, 0, 0), SprColour(31, 31, 31)});
    // Converts car units to texels: 646 is the length from -296 to 350 and 336 the width from -168
    // to 168. A front wheel from 118 to 194 spans x 41.01 to 48.54, which fills columns 41 to 48.
    auto car = [&image](double forward0, double forward1, double lateral0, double lateral1) {
        const auto x = [](double f) { return (f + 296.0) * 64.0 / 646.0; };
        const auto y = [](double l) { return (l + 168.0) * 32.0 / 336.0; };
        FillRect(image, x(forward0), y(lateral0), x(forward1), y(lateral1), 1);
    };
    car(-240, 330, -30, 30);  // tub, engine cover and nose
    car(-200, 100, -96, 96);  // floor and side pods
    for (const double side : {-1.0, 1.0}) {
        // On the side with negative lateral values outer is less than inner, so the pair is sorted
        // below; FillRect fills nothing when a range is reversed.
        const double inner = side * 106, outer = side * 156;
        car(118, 194, std::min(inner, outer), std::max(inner, outer));    // front wheels
        car(-228, -152, std::min(inner, outer), std::max(inner, outer));  // rear wheels
    }
    if (frontWing) car(250, 320, -152, 152);
    // The wing starts at -300, just outside the image, and FillRect cuts it at the edge.
    if (rearWing) car(-300, -250, -98, 98);
    return image;
}

SprImage DrawRacelineSprite() {
    SprImage image = Blank16(32, 32, {CLEAR, SprColour(30, 22, 6), SprColour(31, 29, 16)});
    FillRect(image, 6, 0, 26, 32, 1);
    // Drawn over the wider stripe, this leaves four texels of the first colour on either side.
    FillRect(image, 10, 0, 22, 32, 2);
    return image;
}

SprImage DrawGlowSprite() {
    SprImage image = Blank16(32, 32,
                             {CLEAR, SprColour(31, 31, 31), SprColour(26, 26, 26),
                              SprColour(19, 19, 19), SprColour(12, 12, 12)});
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // The centre, 16, falls between texels, so the disc is symmetric.
            const double r = std::hypot(x + 0.5 - 16.0, y + 0.5 - 16.0);
            // The index rises by one every four texels from the centre: a radius of 9 gives 3.25,
            // cut to 3. Beyond 15.5 the texel stays clear.
            if (r < 15.5) Set(image, x, y, static_cast<uint16_t>(std::min(4.0, 1.0 + r / 4.0)));
        }
    return image;
}

SprImage DrawPointerSprite() {
    // Screen down is the image's left: the sprite is laid on the screen turned and flipped.
    SprImage image =
        Blank16(32, 32, {CLEAR, SprColour(10, 31, 10), SprColour(31, 27, 2), SprColour(6, 4, 0)});
    FillRect(image, 0, 0, 32, 32, 1);
    // Clearing the inside of the full square leaves a frame two texels wide.
    FillRect(image, 2, 2, 30, 30, 0);
    for (int y = 2; y < 30; ++y)
        for (int x = 2; x < 30; ++x) {
            // The tip at x 3, the base along x 28, 24 texels wide.
            const double cx = x + 0.5, cy = y + 0.5 - 16.0;
            // Half the arrow's height at this column, growing from 0 at the tip to 12 at the base;
            // at 15.5 it is 6.
            const double half = (cx - 3.0) * 12.0 / 25.0;
            if (cx < 3.0 || cx > 28.0 || std::abs(cy) > half) continue;
            // The outline covers the outer 1.5 texels of the slanted sides, the base and the tip.
            // At column 15.5 a texel 5.5 from the axis is outline, and one 3.5 away is filling.
            const bool edge = std::abs(cy) > half - 1.5 || cx > 26.5 || cx < 5.0;
            Set(image, x, y, edge ? 3 : 2);
        }
    return image;
}

std::vector<ResourceEntry> CarSpriteSetEntries() {
    return {{"HELMET.SPR", Spr(DrawHelmet())},
            {"RACELINE.SPR", Spr(DrawRacelineSprite())},
            {"GLOW.SPR", Spr(DrawGlowSprite())},
            {"POINTER.SPR", Spr(DrawPointerSprite())}};
}

bool WriteCarExtras(const std::string& dataRoot, std::string* error) {
    const std::string ingame = dataRoot + "/INGAME";
    const std::string extra = dataRoot + "/EXTRA";
    std::error_code ec;
    // Errors from creating the folders are not examined here; the writes below return their own
    // result.
    std::filesystem::create_directories(ingame, ec);
    std::filesystem::create_directories(extra, ec);
    const std::vector<uint8_t> lights = StartLightsFile();
    const auto helmet = BuildWmf(HelmetShape());
    struct File {
        std::string path;
        std::vector<uint8_t> bytes;
    };
    std::vector<File> files = {{ingame + "/STARTLT.WMF", lights}};
    if (helmet) files.push_back({ingame + "/HELMET.WMF", *helmet});
    const char* const shadows[4] = {"CAR_SHDW", "CAR01", "CAR10", "CAR11"};
    for (int k = 0; k < 4; ++k) {
        // "car01" has lost its front wing, "car10" its rear wing, "car11" both.
        const bool front = (k & 1) == 0, rear = (k & 2) == 0;
        // Bit 0 of k removes the front wing and bit 1 the rear, so the order of the names above
        // has to follow k: 0 is the whole car and 3 has neither wing.
        files.push_back({extra + "/" + shadows[k] + ".SPR", Spr(DrawCarShadow(front, rear))});
    }
    for (const File& f : files) {
        // Stops at the first failure; files written before it stay in place, and the sprite set is
        // not written.
        if (f.bytes.empty() || !WriteIfChanged(f.path, f.bytes)) {
            if (error != nullptr) *error = "cannot write " + f.path;
            return false;
        }
    }
    // The race's own frames share the set with the car sprites.
    std::vector<ResourceEntry> sprites = CarSpriteSetEntries();
    for (ResourceEntry& entry : RaceSpriteSetEntries()) sprites.push_back(std::move(entry));
    return WriteSetIfChanged(ingame, "SPRITES", sprites, error);
}

}  // namespace tools
