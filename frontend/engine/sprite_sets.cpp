// The front end's sprite sets: five resource sets cached one after the other, each giving the
// frames of its pictures; the label pictures and plates of the script; the tile naming rule.
#include "frontend/engine/sprite_sets.h"

#include <cstdio>
#include <cstring>

#include "frontend/engine/menu_script.h"
#include "frontend/engine/sliders.h"
#include "frontend/engine/title_sprites.h"
#include "platform/memory_pool.h"
#include "platform/resource_set.h"
#include "platform/sprites.h"
#include "platform/textures.h"

// Defines the front end's sprite frames from the resource sets and keeps their numbers for the
// screens. DefineFrontEndSprites first forgets the old numbers, then caches each set, defines its
// frames and releases it before the next. AddSpriteFrame begins a frame and AddSubFrame adds a
// piece to the one begun last, so the order of these calls decides which picture a piece belongs
// to. The numbers go into the arrays here, into the script's labels and the sliders, and for many
// pictures into a name table that FrontEndFrame searches. Larger pictures are cut into 64-unit
// tiles whose names differ in the last character.
int32_t InfoFrames[INFO_FRAME_COUNT];
int32_t TeamPlateFrames[TEAM_COUNT];
int32_t DriverFrames[DRIVER_COUNT];
// A frame number of -1 means no frame; ForgetFrames writes it to the arrays as well before the
// sets are read.
int32_t HelmetFrame = -1;
int32_t CircuitFrames[CIRCUIT_COUNT];

// The index is the number in the piece's name, so P16L14 lies at (294, 80). Rows start at y 0, 16,
// 80 and 144 and reach further right on the way down.
const PiecePlace MainPanelPieces[PANEL_PIECES] = {
    {0, 0},    {38, 0},   {102, 0},  {166, 0},  {0, 16},   {38, 16},  {102, 16},
    {166, 16}, {230, 16}, {0, 80},   {38, 80},  {102, 80}, {166, 80}, {230, 80},
    {294, 80}, {0, 144},  {38, 144}, {102, 144}, {166, 144}, {230, 144}, {294, 144},
};
// Here the lower rows begin further right instead: at x 64 for y 80 and at x 128 for y 144.
const PiecePlace RightPanelPieces[PANEL_PIECES] = {
    {0, 0},    {64, 0},   {128, 0},  {192, 0},  {256, 0},  {320, 0},   {0, 16},
    {64, 16},  {128, 16}, {192, 16}, {256, 16}, {320, 16}, {64, 80},   {128, 80},
    {192, 80}, {256, 80}, {320, 80}, {128, 144}, {192, 144}, {256, 144}, {320, 144},
};
// Each row gives a section number, the first of three consecutive tiles, and the tile that stands
// at the picture's origin. Section numbers without a row get no title frame from this table.
const SectionTitleTiles SectionTitlePictures[SECTION_TITLE_PICTURES] = {
    {0, "GSLCTD", "GSLCTA"},     {1, "MD_SLCTD", "MODSLCTA"}, {2, "GATYPED", "GATYPEA"},
    {3, "RASLCTD", "RASLCTA"},   {4, "DRSLCTD", "DRSLCTA"},   {5, "CRSLCTD", "CRSLCTA"},
    {6, "RAQUALD", "RAQUALA"},   {7, "GAOPTD", "GAOPTA"},     {10, "CARSETD", "CARSETA"},
    {15, "RACESETD", "RACESETA"},
};
// The order follows SubtitleKind. Each name is the first of four tiles, so KXA brings in KXB, KXC
// and KXD.
const char* const SubtitleTiles[3] = {"KXA", "A-MODEA", "GPMODEA"};

namespace {

constexpr int32_t TILE = 64;
constexpr int32_t NAME_BYTES = 16;

// The screens' pictures by name, as the sets defined them.
struct NamedFrame {
    // Room for 15 characters and the closing zero. A longer name would be stored cut, and a search
    // for the full name would miss it.
    char name[NAME_BYTES];
    int32_t frame;
};
constexpr int32_t NAMED_FRAMES = 128;
NamedFrame NamedFrames[NAMED_FRAMES];
int32_t NamedFrameCount = 0;

// Passes the frame number through, so it can wrap a definition. With the table full the frame
// still works by number but cannot be found by name.
int32_t Named(const char* name, int32_t frame) {
    if (NamedFrameCount < NAMED_FRAMES) {
        NamedFrame& entry = NamedFrames[NamedFrameCount++];
        std::snprintf(entry.name, sizeof entry.name, "%s", name);
        entry.frame = frame;
    }
    return frame;
}

int32_t NamedTiledFrame(const char* name, int32_t columns, int32_t rows) {
    return Named(name, AddTiledFrame(name, columns, rows));
}

int32_t NamedSingleFrame(const char* name) {
    return Named(name, AddSpriteFrame(name));
}

// Every call needs its DoneWithSet before the next set is used. TextureSet keeps the name after
// that, until another set replaces it.
void UseSet(const char* set) {
    CacheResourceSet(set);
    std::snprintf(TextureSet, sizeof TextureSet, "%s", set);
}

void DoneWithSet() {
    UncacheResourceSet();
}

int32_t PanelPicture(const char* prefix, const PiecePlace* pieces) {
    char name[NAME_BYTES];
    std::snprintf(name, sizeof name, "%s0", prefix);
    const int32_t frame = AddSpriteFrame(name);
    // Piece 0 begins the frame at its origin, so the place table is read from entry 1 on.
    for (int32_t i = 1; i < PANEL_PIECES; ++i) {
        std::snprintf(name, sizeof name, "%s%d", prefix, static_cast<int>(i));
        AddSubFrame(name, pieces[i].X, pieces[i].Y);
    }
    return frame;
}

void DefineBackgroundSet() {
    UseSet("BACKGRND");
    MainPanelFrame = PanelPicture("P16L", MainPanelPieces);
    RightPanelFrame = PanelPicture("P16R", RightPanelPieces);
    // A second copy of each, as the sets have always defined them; nothing shows them.
    PanelPicture("P16L", MainPanelPieces);
    PanelPicture("P16R", RightPanelPieces);
    for (int32_t kind = 0; kind < SUBTITLES; ++kind)
        SubtitleFrames[kind] = AddTiledFrame(SubtitleTiles[kind], 4, 1);
    for (const SectionTitleTiles& title : SectionTitlePictures) {
        const int32_t frame = AddSpriteFrame(title.Last);
        char name[NAME_BYTES];
        // The origin lies at the right-hand tile and the other three extend to the left: tiles 0,
        // 1 and 2 stand at x -192, -128 and -64.
        for (int32_t tile = 2; tile >= 0; --tile) {
            TileName(name, sizeof name, title.First, tile);
            AddSubFrame(name, (tile - 3) * TILE, 0);
        }
        if (title.Section >= 0 && title.Section < SECTION_TITLES)
            SectionTitleFrames[title.Section] = frame;
    }
    DoneWithSet();
}

void DefineTeamSet() {
    UseSet("TEAM");
    char name[NAME_BYTES];
    for (int32_t team = 0; team < TEAM_COUNT; ++team) {
        TeamPlateName(name, sizeof name, team);
        TeamPlateFrames[team] = NamedTiledFrame(name, 3, 1);
    }
    for (int32_t driver = 0; driver < DRIVER_COUNT; ++driver) {
        DriverPortraitName(name, sizeof name, driver);
        DriverFrames[driver] = NamedSingleFrame(name);
    }
    HelmetFrame = NamedSingleFrame("HELMET");
    DoneWithSet();
}

void DefineInfoSets() {
    UseSet("INFO1");
    const char* const tiled[] = {"1PLAYA", "QUICKA", "2PLAYA", "ARCADEA", "GPA", "CARA"};
    // The names must stay in the order of the INFO_ constants from INFO_ONE_PLAYER on, because the
    // index is added to that constant. The pointer pictures below depend on their constants in the
    // same way.
    for (int32_t i = 0; i < 6; ++i) InfoFrames[INFO_ONE_PLAYER + i] = NamedTiledFrame(tiled[i], 3, 2);
    const char* const single[] = {"POINTLON", "POINTRON", "POINTLOV", "POINTROV", "LETTER"};
    for (int32_t i = 0; i < 5; ++i) InfoFrames[INFO_POINTER_LEFT_ON + i] = NamedSingleFrame(single[i]);
    DoneWithSet();

    UseSet("INFO2");
    InfoFrames[INFO_SOUND_OPTIONS] = NamedTiledFrame("SONOPTA", 2, 1);
    InfoFrames[INFO_HISCORE_OPTIONS] = NamedSingleFrame("HISOPTA");
    InfoFrames[INFO_MONO] = NamedTiledFrame("MONO_A", 3, 2);
    InfoFrames[INFO_STEREO] = NamedTiledFrame("STEREO_A", 3, 1);
    // The stereo picture has only its upper row of its own and borrows MONO_D, MONO_E and MONO_F
    // for the lower one. This has to come straight after the stereo frame, or the tiles would join
    // another picture.
    AddTiledSubFrames("MONO_D", 3, 1, 0, TILE);
    InfoFrames[INFO_QSOUND] = NamedTiledFrame("QSOUND_A", 3, 1);
    // The lower row again uses mono tiles at both ends, with a middle tile of its own.
    AddSubFrame("MONO_D", 0, TILE);
    AddSubFrame("QSOUND_E", TILE, TILE);
    AddSubFrame("MONO_F", 2 * TILE, TILE);
    InfoFrames[INFO_SURROUND] = NamedTiledFrame("SRND_A", 3, 2);
    InfoFrames[INFO_CD] = NamedSingleFrame("CDA");
    // These pieces lie 16 units apart in height, not 64, so the tile rule does not fit and each
    // has its place written out.
    const struct {
        const char* name;
        int16_t x, y;
    } cd[] = {{"CDB", 64, 0},  {"CDC", 0, 16}, {"CDD", 64, 16}, {"CDE", 0, 32},
              {"CDF", 64, 32}, {"CDG", 0, 48}, {"CDH", 64, 48}};
    for (const auto& piece : cd) AddSubFrame(piece.name, piece.x, piece.y);
    DoneWithSet();
}

void DefineFeatureSet() {
    UseSet("FEATURES");
    char name[NAME_BYTES];
    for (int32_t circuit = 0; circuit < CIRCUIT_COUNT; ++circuit) {
        CircuitMapName(name, sizeof name, circuit);
        CircuitFrames[circuit] = NamedTiledFrame(name, 4, 2);
    }
    CreateLabelSprites();
    // CreateSlider defines frames only while this is set. It is cleared before the set is
    // released, so that a later CreateSlider changes values without defining frames again.
    DefiningSliderFrames = true;
    CreateSliders();
    DefiningSliderFrames = false;
    DoneWithSet();
}

void ForgetFrames() {
    // Without this a second run would append behind the old entries, and FrontEndFrame, which
    // takes the first match, would return outdated numbers.
    NamedFrameCount = 0;
    for (int32_t& frame : InfoFrames) frame = -1;
    for (int32_t& frame : TeamPlateFrames) frame = -1;
    for (int32_t& frame : DriverFrames) frame = -1;
    for (int32_t& frame : CircuitFrames) frame = -1;
    HelmetFrame = -1;
}

}  // namespace

// Adds the tile number to the last character: MONO_A with tile 4 gives MONO_E. It does not stop at
// Z, so tile 26 counted from A is the character after Z. A null or empty base gives an empty name,
// and a size of zero or less writes nothing.
void TileName(char* out, int32_t size, const char* base, int32_t tile) {
    if (size <= 0) return;
    std::snprintf(out, static_cast<size_t>(size), "%s", base != nullptr ? base : "");
    const size_t length = std::strlen(out);
    if (length > 0) out[length - 1] = static_cast<char>(out[length - 1] + tile);
}

int32_t AddTiledFrame(const char* name, int32_t columns, int32_t rows) {
    const int32_t frame = AddSpriteFrame(name);
    // Without a frame of its own the tiles would be added to whichever frame was begun before;
    // without columns the division below would be by zero.
    if (frame < 0 || columns <= 0) return frame;
    char tileName[NAME_BYTES];
    for (int32_t tile = 1; tile < columns * rows; ++tile) {
        TileName(tileName, sizeof tileName, name, tile);
        // Tiles run along each row first. In a picture of 3 columns and 2 rows, tile 4 lies at
        // (64, 64).
        AddSubFrame(tileName, tile % columns * TILE, tile / columns * TILE);
    }
    return frame;
}

// Begins no frame: the tiles, counted from the given name itself, join the caller's latest one,
// shifted by (x0, y0).
void AddTiledSubFrames(const char* name, int32_t columns, int32_t rows, int32_t x0, int32_t y0) {
    if (columns <= 0) return;
    char tileName[NAME_BYTES];
    for (int32_t tile = 0; tile < columns * rows; ++tile) {
        TileName(tileName, sizeof tileName, name, tile);
        AddSubFrame(tileName, x0 + tile % columns * TILE, y0 + tile / columns * TILE);
    }
}

// The label table has to be loaded before this runs; without one nothing is made. Pictures and
// plates are two pool blocks with one entry per label, and the labels keep pointers into them, so
// the blocks must last as long as the labels are used.
void CreateLabelSprites() {
    if (LabelTable == nullptr || LabelCount == 0) return;
    const uint32_t bytes = static_cast<uint32_t>(LabelCount * sizeof(LabelSprite));
    auto* pictures = reinterpret_cast<LabelSprite*>(AllocAlignedMemory(bytes));
    auto* plates = reinterpret_cast<LabelSprite*>(AllocAlignedMemory(bytes));
    if (pictures == nullptr || plates == nullptr) return;
    for (uint32_t i = 0; i < LabelCount; ++i) {
        MenuLabel& label = LabelTable[i];
        // Changes the name in the label table itself, and the tile names are then built from the
        // upper-case form.
        UpperCaseString(label.Name);
        // A label of plate style 2 has a single tile; a picture has at most a screen of them.
        const int32_t columns = label.Columns > 0 ? label.Columns : 1;
        const int32_t across = label.Columns > 0 ? label.TilesAcross : 1;
        const int32_t down = label.Columns > 0 ? label.TilesDown : 1;
        // A size of 8 by 5 makes 40 tiles and is taken whole; 9 by 5 makes 45 and falls back to
        // the first tile alone. The count comes from TilesAcross and TilesDown, but the row length
        // used for placing is Columns.
        const int32_t tiles = across > 0 && down > 0 && across * down <= 40 ? across * down : 1;
        int32_t frame = AddSpriteFrame(label.Name);
        char name[NAME_BYTES];
        for (int32_t tile = 1; tile < tiles && frame >= 0; ++tile) {
            TileName(name, sizeof name, label.Name, tile);
            AddSubFrame(name, tile % columns * TILE, tile / columns * TILE);
        }
        pictures[i] = {static_cast<uint16_t>(frame < 0 ? 0xFFFF : frame), nullptr};
        // The picture's number has been stored by now, so the variable is free for the plate,
        // which is three tiles wide in either style.
        frame = AddTiledFrame(label.Columns == 0 ? "LABEL2A" : "LABEL1A", 3, 1);
        plates[i] = {static_cast<uint16_t>(frame < 0 ? 0xFFFF : frame), nullptr};
        label.Picture = &pictures[i];
        label.Plate = &plates[i];
    }
}

// The script's labels and Record must be in place first, as the last step builds label pictures
// and sliders from them.
void DefineFrontEndSprites() {
    ForgetFrames();
    DefineBackgroundSet();
    DefineTeamSet();
    DefineInfoSets();
    DefineFeatureSet();
}

// The match is exact, including case. Panels, titles, subtitles, labels and slider pieces are not
// entered in the table, so asking for them gives -1, as does a null name.
int32_t FrontEndFrame(const char* name) {
    if (name == nullptr) return -1;
    for (int32_t i = 0; i < NamedFrameCount; ++i)
        if (std::strcmp(NamedFrames[i].name, name) == 0) return NamedFrames[i].frame;
    return -1;
}

// Team 3 gives TEAM03A; the closing A is the letter that TileName counts up for the plate's other
// two tiles.
void TeamPlateName(char* out, int32_t size, int32_t team) {
    std::snprintf(out, static_cast<size_t>(size), "TEAM%02dA", static_cast<int>(team));
}

// Has no tile letter, because a portrait is a single picture: driver 7 gives DRIVER07.
void DriverPortraitName(char* out, int32_t size, int32_t driver) {
    std::snprintf(out, static_cast<size_t>(size), "DRIVER%02d", static_cast<int>(driver));
}

// Circuit 5 gives CIRC05A, the first of the map's eight tiles, which run to CIRC05H.
void CircuitMapName(char* out, int32_t size, int32_t circuit) {
    std::snprintf(out, static_cast<size_t>(size), "CIRC%02dA", static_cast<int>(circuit));
}
