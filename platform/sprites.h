// Sprites: pictures of one or more pieces placed by the 2-D layer, persistent with an update
// callback or drawn for one frame; their frames, and the loaded sprite-file list.
#pragma once

#include <cstdint>

#include "platform/display_shifts.h"
#include "platform/prim_buffers.h"
#include "platform/textures.h"

// One record of a frame: the first holds the piece count, each further one the piece's offset.
struct FramePiece {
    int16_t A;  // first record: PieceCount; further records: DX
    int16_t B;  // first record: not set; further records: DY
    TextureRect Rect;
};
static_assert(sizeof(FramePiece) == 12);

constexpr int32_t NODE_USER_BYTES = 48;

struct SpriteNode;
using SpriteUpdate = void (*)(SpriteNode*);

struct SpriteNode {
    int16_t X, Y;  // position in display units
    SpriteUpdate Update;
    alignas(8) uint8_t UserData[NODE_USER_BYTES];
    uint16_t Frame;
    uint8_t Depth;  // z = 0.015 - Depth x 0.0001: a higher value lies in front
    uint8_t OneFrame;
    uint8_t R, G, B;
    uint8_t Transparency;  // 255 opaque, anything else half transparent
    uint8_t Doubled;       // 1: drawn at twice the texel size whatever the shifts
    uint8_t PrimCount;
    PrimNode* FirstPrim;
    PrimNode* LastPrim;
    SpriteNode* Next;
    SpriteNode* Prev;
};

// An image read by LoadFirstSpriteFile or LoadNextSpriteFile, in the pool.
struct LoadedSpriteFile {
    uint8_t* Data;
    LoadedSpriteFile* Next;
    uint32_t Size;
};

constexpr uint8_t SPRITE_START_COLOUR = 240;

extern FramePiece** FrameTable;
extern int16_t FrameCount;
extern int16_t MaxFrames;

extern SpriteNode* SpriteNodes;
extern int16_t MaxSprites;
extern int16_t ActiveSprites;
extern SpriteNode* SpriteHead;  // the active sprites follow it in creation order
extern SpriteNode* SpriteFree;  // the first free node, right after the last active one

// Display shifts each program sets when it starts.
void SetStartupShifts();   // 1 1 1 1 1 1
void SetFrontEndShifts();  // 0 1 0 1 0 1: 640 x 240 units, pictures at double height
void SetRaceShifts();      // 1 PosShiftY 0 0 0 0: 320 x 240 units (PosShiftY left as it is)
void SetHiscoreShifts();   // 1 1 0 0 0 0

// Takes maxSprites nodes and maxFrames frame pointers from the pool, calls loader () to define
// the program's frames, and links the nodes into an empty ring.
void InitSprites(void (*loader)(), int32_t maxSprites, int32_t maxFrames);
// Zeroes and relinks the nodes as InitSprites does; the frames stay.
void ResetSprites();

// A new frame of one piece, the named texture; it becomes the current frame. Returns its index,
// or -1 (with "TOO MANY SPRITE FRAMES!") when the table is full.
int32_t AddSpriteFrame(const char* textureName);
// Adds a piece at (dx, dy) to the current frame.
void AddSubFrame(const char* textureName, int32_t dx, int32_t dy);

// A sprite of the frame, drawn once (AddSprite) or kept until removed (AddUpdatingSprite, whose
// caller then sets Update and UserData). Once MaxSprites - 1 are active a request prints
// "Not Enough SPRITES!" and gets a spare node that is not in the ring: writing to it does no
// harm and it is never drawn. A frame index that was never defined gives a sprite of no pieces.
SpriteNode* AddSprite(int32_t frame, int32_t x, int32_t y, int32_t depth, int32_t transparency);
SpriteNode* AddUpdatingSprite(int32_t frame, int32_t x, int32_t y, int32_t depth,
                              int32_t transparency);
void RemoveSprite(SpriteNode* node);
void RemoveAllSprites();
// Ends the sprites from first to last in ring order, both included.
void RemoveSpriteRange(SpriteNode* first, SpriteNode* last);
// Gives the sprite's pieces back and builds them again from its current Frame.
void RebuildSprite(SpriteNode* node);

// Calls each active sprite's Update once, in creation order; a callback may remove its own sprite.
void UpdateSprites();
// Draws the active sprites in creation order and ends the one-frame ones.
void DrawSprites();

void SetSpriteRGB(SpriteNode* node, uint8_t r, uint8_t g, uint8_t b);
// Copies the sprite's R, G, B into its pieces after an owner changed them.
void ApplySpriteRGB(SpriteNode* node);

// The update callback of sprites that need none.
void UpdateNothing(SpriteNode* node);

// Read name.SPR from TextureSet into a pool block and add it to the list of loaded images: the
// first starts a new list, the next appends. Each returns its entry, or nullptr when the image
// cannot be read.
LoadedSpriteFile* LoadFirstSpriteFile(const char* name);
LoadedSpriteFile* LoadNextSpriteFile(const char* name);

// Called when the front end ends: no effect. ReplaceSprite only says that it was called.
void NoOpSpriteRelease();
void ReplaceSprite();
