// The front end's sprite sets: every picture of the menus as sprite frames, defined when the
// front end starts from 64 x 64 tiles of five resource sets.
#pragma once

#include <cstdint>

#include "platform/game_record.h"

// The loader InitSprites runs at each front-end start: the frames of the panels, titles, screen
// pictures, labels and sliders.
void DefineFrontEndSprites();

// The name of tile `tile` of a tiled picture: the base name with its last character counted up
// by the tile number ("CARA", tile 2: "CARC"). Writes at most size bytes.
void TileName(char* out, int32_t size, const char* base, int32_t tile);

// A frame of columns x rows tiles, tile i at ((i mod columns) x 64, (i div columns) x 64);
// returns the frame (-1 when the table is full).
int32_t AddTiledFrame(const char* name, int32_t columns, int32_t rows);
// Adds such tiles, from tile 0 on, to the current frame at (x0, y0) plus the same offsets.
void AddTiledSubFrames(const char* name, int32_t columns, int32_t rows, int32_t x0, int32_t y0);

// The two LabelSprite arrays of the script's labels, with their frames: each label's picture
// from its tiles, its plate from the plate style its Columns selects.
void CreateLabelSprites();

// The screens' pictures, in the order the sets define them; -1 until defined.
enum : int32_t {
    INFO_ONE_PLAYER,
    INFO_QUICK_RACE,
    INFO_TWO_PLAYERS,
    INFO_ARCADE,
    INFO_GRAND_PRIX,
    INFO_CAR_SETUP,
    INFO_POINTER_LEFT_ON,
    INFO_POINTER_RIGHT_ON,
    INFO_POINTER_LEFT_OFF,
    INFO_POINTER_RIGHT_OFF,
    INFO_LETTER,
    INFO_SOUND_OPTIONS,
    INFO_HISCORE_OPTIONS,
    INFO_MONO,
    INFO_STEREO,
    INFO_QSOUND,
    INFO_SURROUND,
    INFO_CD,
    INFO_FRAME_COUNT
};
extern int32_t InfoFrames[INFO_FRAME_COUNT];
extern int32_t TeamPlateFrames[TEAM_COUNT];
extern int32_t DriverFrames[DRIVER_COUNT];
extern int32_t HelmetFrame;
extern int32_t CircuitFrames[CIRCUIT_COUNT];

// The frame of a picture the sets define, by the name of its first texture ("1PLAYA",
// "POINTLON", "TEAM03A", "DRIVER12", "CIRC05A", "HELMET"); -1 for a name no set defines.
int32_t FrontEndFrame(const char* name);

// The texture names the data files give the team, driver and circuit pictures: a team's plate
// "TEAMttA" (three tiles), a driver's portrait "DRIVERdd", a circuit's map "CIRCccA" (4 x 2
// tiles), by their number in the roster and the circuit table.
void TeamPlateName(char* out, int32_t size, int32_t team);
void DriverPortraitName(char* out, int32_t size, int32_t driver);
void CircuitMapName(char* out, int32_t size, int32_t circuit);

// The pieces of the two panel pictures, "P16L0" to "P16L20" and "P16R0" to "P16R20", at their
// offsets from the picture's corner (piece 0 at (0, 0)).
struct PiecePlace {
    int16_t X;
    int16_t Y;
};
constexpr int32_t PANEL_PIECES = 21;
extern const PiecePlace MainPanelPieces[PANEL_PIECES];
extern const PiecePlace RightPanelPieces[PANEL_PIECES];

// The section titles that have pictures: four tiles, the last one (`last`) at the title's place
// and the three before it, tiles C, B and A counted from `first`, at -64, -128 and -192.
struct SectionTitleTiles {
    int32_t Section;
    const char* Last;
    const char* First;
};
constexpr int32_t SECTION_TITLE_PICTURES = 10;
extern const SectionTitleTiles SectionTitlePictures[SECTION_TITLE_PICTURES];
// The first tile of each sub-title's four: the product, Arcade, Grand Prix.
extern const char* const SubtitleTiles[3];
