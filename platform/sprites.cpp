// Sprites: frames of texture pieces, the sprite ring, drawing, and the display shifts.
#include "platform/sprites.h"

#include <cstdio>
#include <cstring>

#include "platform/debug.h"
#include "platform/graphics_device.h"
#include "platform/memory_pool.h"
#include "platform/node_ring.h"
#include "platform/resource_set.h"
#include "platform/triangle_emit.h"
#include "platform/two_d_draw.h"

// Keeps picture frames and the sprites that show them, and puts the sprites on screen. A frame is
// a run of records in the pool, reached by index through FrameTable. Making a sprite copies those
// records into linked prim nodes, which drawing then walks, so a changed Frame shows only after
// RebuildSprite. Sprites live in a fixed ring of nodes, walked by both the update and the draw
// pass. InitSprites must run before frames or sprites are made, as it takes both tables from the
// pool.
int32_t PosShiftX = 1, PosShiftY = 1, SizeShiftW = 1, SizeShiftH = 1, GlyphShiftW = 1,
        GlyphShiftH = 1;

FramePiece** FrameTable = nullptr;
int16_t FrameCount = 0;
int16_t MaxFrames = 0;

SpriteNode* SpriteNodes = nullptr;
int16_t MaxSprites = 0;
int16_t ActiveSprites = 0;
SpriteNode* SpriteHead = nullptr;
SpriteNode* SpriteFree = nullptr;

namespace {

constexpr size_t MAX_FRAME_PIECES = 255;  // PrimCount is 8 bits

FramePiece* CurrentFrame = nullptr;  // the frame AddSubFrame adds to
int32_t CurrentFrameIndex = -1;

// What a request gets once the ring is full: never linked, never drawn.
SpriteNode SpareSprite{};

LoadedSpriteFile* LoadedFiles = nullptr;  // the current list's last entry

// Each value is a power of two: 0 keeps a length, 1 doubles it. Positions and sizes are separate,
// so a layout can double its coordinates and still draw one pixel per texel.
void SetShifts(int32_t posX, int32_t posY, int32_t sizeW, int32_t sizeH, int32_t glyphW,
               int32_t glyphH) {
    PosShiftX = posX;
    PosShiftY = posY;
    SizeShiftW = sizeW;
    SizeShiftH = sizeH;
    GlyphShiftW = glyphW;
    GlyphShiftH = glyphH;
}

NodeRing<SpriteNode> Ring() {
    return {SpriteNodes, MaxSprites, ActiveSprites, SpriteHead, SpriteFree};
}

// Also catches a frame that AddSpriteFrame refused: its -1 is stored in the 16-bit Frame as 65535,
// which is above any FrameCount an int16_t can hold, so the sprite gets no pieces.
const FramePiece* FrameRecords(int32_t frame) {
    if (FrameTable == nullptr || frame < 0 || frame >= FrameCount) return nullptr;
    return FrameTable[frame];
}

// Claims one node per piece of the sprite's frame and fills them.
void BuildPieces(SpriteNode* node) {
    // Emptied first, so that each early return below leaves a sprite with no pieces, which draws
    // nothing and can still be ended.
    node->FirstPrim = node->LastPrim = nullptr;
    node->PrimCount = 0;
    const FramePiece* records = FrameRecords(node->Frame);
    if (records == nullptr) return;
    const int32_t count = records[0].A;
    PrimNode* last = nullptr;
    PrimNode* piece = ClaimPrimNodes(count, &last);
    if (piece == nullptr) return;
    node->FirstPrim = piece;
    node->LastPrim = last;
    node->PrimCount = static_cast<uint8_t>(count);
    for (int32_t i = 0; i < count; ++i, piece = piece->Next) {
        const FramePiece& record = records[i];
        piece->U = record.Rect.X;
        piece->V = record.Rect.Y;
        piece->W = record.Rect.W;
        piece->H = record.Rect.H;
        piece->Page = record.Rect.Page;
        piece->R = node->R;
        piece->G = node->G;
        piece->B = node->B;
        piece->Alpha = node->Transparency == 255 ? 255 : 128;
        // In the first record A is the piece count and B is not set, so the first piece sits at
        // the sprite's own position.
        piece->DX = i == 0 ? 0 : record.A;
        piece->DY = i == 0 ? 0 : record.B;
    }
}

SpriteNode* CreateSprite(int32_t frame, int32_t x, int32_t y, int32_t depth, int32_t transparency,
                         uint8_t oneFrame) {
    // The last free node stays in the ring as the head of the active sprites.
    NodeRing<SpriteNode> ring = Ring();
    if (!ring.HasRoom()) {
        DebugPrint("Not Enough SPRITES!");
        SpareSprite = SpriteNode{};
        return &SpareSprite;
    }
    SpriteNode* node = ring.Take();
    node->R = node->G = node->B = SPRITE_START_COLOUR;
    node->OneFrame = oneFrame;
    node->X = static_cast<int16_t>(x);
    node->Y = static_cast<int16_t>(y);
    node->Frame = static_cast<uint16_t>(frame);
    node->Transparency = static_cast<uint8_t>(transparency);
    node->Depth = static_cast<uint8_t>(depth);
    BuildPieces(node);
    // Tells that the last usable node has just gone. With MaxSprites 64 the 63rd sprite prints
    // this and is still drawn; the next request gets the spare node.
    if (ActiveSprites == MaxSprites - 1) DebugPrint("Not Enough SPRITES!");
    return node;
}

// Gives the pieces back and moves the node to the free run.
void EndSprite(SpriteNode* node) {
    ReturnPrimNodes(node->FirstPrim, node->LastPrim, node->PrimCount);
    node->FirstPrim = node->LastPrim = nullptr;
    node->PrimCount = 0;
    Ring().Release(node);
    // CreateSprite does not set Doubled, so it is cleared here for the next sprite that takes this
    // node.
    node->Doubled = 0;
}

bool IsActive(const SpriteNode* node) {
    return node != &SpareSprite && Ring().IsActive(node);
}

// Piece offsets are shifted with the position, not with the size. With PosShiftX 1 and SizeShiftW
// 0, X 100 and DX 8 give pixel 216, while a piece 16 texels wide covers 16 pixels, so its
// right-hand neighbour needs DX 8, not 16. Doubled changes only the size.
void DrawSprite(const SpriteNode* node) {
    const float z = static_cast<float>(0.015 - node->Depth * 0.0001);
    const int32_t sw = node->Doubled == 1 ? 1 : SizeShiftW;
    const int32_t sh = node->Doubled == 1 ? 1 : SizeShiftH;
    PrimNode* piece = node->FirstPrim;
    for (int32_t i = 0; i < node->PrimCount; ++i, piece = piece->Next) {
        piece->SX = static_cast<int16_t>(ShiftLeft(node->X + piece->DX, PosShiftX));
        piece->SY = static_cast<int16_t>(ShiftLeft(node->Y + piece->DY, PosShiftY));
        const TwoDQuad quad{piece->SX, piece->SY, piece->W << sw,      piece->H << sh,
                            piece->U,  piece->V,  piece->U + piece->W, piece->V + piece->H,
                            z,         1.0f / z,  PieceColour(*piece)};
        SelectPieceImagePage(piece->Page);
        DrawTwoDQuad(quad);
    }
}

}  // namespace

void SetStartupShifts() {
    SetShifts(1, 1, 1, 1, 1, 1);
}
void SetFrontEndShifts() {
    SetShifts(0, 1, 0, 1, 0, 1);
}
void SetRaceShifts() {
    SetShifts(1, PosShiftY, 0, 0, 0, 0);
}
void SetHiscoreShifts() {
    SetShifts(1, 1, 0, 0, 0, 0);
}

// The loader runs once both tables exist and the frame count is 0, so it can define frames. The
// ring is linked after it returns, so sprites must be made later than that.
void InitSprites(void (*loader)(), int32_t maxSprites, int32_t maxFrames) {
    MaxSprites = static_cast<int16_t>(maxSprites > 0 ? maxSprites : 0);
    MaxFrames = static_cast<int16_t>(maxFrames > 0 ? maxFrames : 0);
    SpriteNodes = reinterpret_cast<SpriteNode*>(
        AllocAlignedMemory(static_cast<uint32_t>(MaxSprites * sizeof(SpriteNode))));
    FrameTable = reinterpret_cast<FramePiece**>(
        AllocAlignedMemory(static_cast<uint32_t>(MaxFrames * sizeof(FramePiece*))));
    FrameCount = 0;
    CurrentFrame = nullptr;
    CurrentFrameIndex = -1;
    LoadedFiles = nullptr;  // a list of an earlier program went with its pool
    if (loader != nullptr) loader();
    Ring().Link();
}

void ResetSprites() {
    Ring().Link();
}

int32_t AddSpriteFrame(const char* textureName) {
    if (FrameTable == nullptr || FrameCount >= MaxFrames) {
        DebugPrint("TOO MANY SPRITE FRAMES!");
        // With no current frame, the AddSubFrame calls that follow a refused frame do nothing
        // instead of adding pieces to the frame before it.
        CurrentFrame = nullptr;
        CurrentFrameIndex = -1;
        return -1;
    }
    const TextureRect rect = *GetTexture(textureName);
    FramePiece* record = reinterpret_cast<FramePiece*>(AllocMemory(sizeof(FramePiece)));
    record->A = 1;
    record->B = 0;
    record->Rect = rect;
    CurrentFrame = record;
    CurrentFrameIndex = FrameCount;
    FrameTable[FrameCount] = record;
    return FrameCount++;
}

void AddSubFrame(const char* textureName, int32_t dx, int32_t dy) {
    if (CurrentFrame == nullptr) return;
    const size_t count = static_cast<uint16_t>(CurrentFrame[0].A);
    if (count >= MAX_FRAME_PIECES) {
        DebugPrint("TOO MANY SPRITE PIECES!");
        return;
    }
    const TextureRect rect = *GetTexture(textureName);
    // The records of a frame lie side by side: when something else took the pool after them,
    // the frame moves to the top.
    FramePiece* next = reinterpret_cast<FramePiece*>(AllocMemory(sizeof(FramePiece)));
    if (next != CurrentFrame + count) {
        // For a frame of 3 records this claims 3 more after the one just taken, copies the old 3
        // to the front and leaves the fourth for the new piece. It relies on two AllocMemory calls
        // in a row giving adjacent blocks. The table entry follows the move, so the frame index
        // stays valid.
        FramePiece* moved = next;
        AllocMemory(static_cast<uint32_t>(count * sizeof(FramePiece)));
        std::memmove(moved, CurrentFrame, count * sizeof(FramePiece));
        CurrentFrame = moved;
        FrameTable[CurrentFrameIndex] = moved;
        next = moved + count;
    }
    next->A = static_cast<int16_t>(dx);
    next->B = static_cast<int16_t>(dy);
    next->Rect = rect;
    CurrentFrame[0].A = static_cast<int16_t>(count + 1);
}

SpriteNode* AddSprite(int32_t frame, int32_t x, int32_t y, int32_t depth, int32_t transparency) {
    return CreateSprite(frame, x, y, depth, transparency, 1);
}

SpriteNode* AddUpdatingSprite(int32_t frame, int32_t x, int32_t y, int32_t depth,
                              int32_t transparency) {
    return CreateSprite(frame, x, y, depth, transparency, 0);
}

void RemoveSprite(SpriteNode* node) {
    if (IsActive(node)) EndSprite(node);
}

// Ends the oldest sprite each time, through EndSprite, so that its pieces go back as well.
void RemoveAllSprites() {
    while (ActiveSprites > 0 && SpriteHead != nullptr) EndSprite(SpriteHead->Next);
}

void RemoveSpriteRange(SpriteNode* first, SpriteNode* last) {
    if (first == &SpareSprite || last == &SpareSprite) return;
    Ring().EndRange(first, last, EndSprite);
}

// Position, colours, Update and UserData are left alone; only the pieces change. The old ones go
// back first, so the new frame can use them again.
void RebuildSprite(SpriteNode* node) {
    if (!IsActive(node)) return;
    ReturnPrimNodes(node->FirstPrim, node->LastPrim, node->PrimCount);
    BuildPieces(node);
}

void UpdateSprites() {
    Ring().ForEach([](SpriteNode* node) {
        if (node->Update != nullptr) node->Update(node);
    });
}

void DrawSprites() {
    ForgetPieceImagePage();
    Ring().ForEach([](SpriteNode* node) {
        DrawSprite(node);
        if (node->OneFrame == 1) EndSprite(node);
    });
}

void SetSpriteRGB(SpriteNode* node, uint8_t r, uint8_t g, uint8_t b) {
    node->R = r;
    node->G = g;
    node->B = b;
    ApplySpriteRGB(node);
}

void ApplySpriteRGB(SpriteNode* node) {
    SetRunColour(node->FirstPrim, node->PrimCount, node->R, node->G, node->B);
}

void UpdateNothing(SpriteNode*) {}

namespace {

LoadedSpriteFile* LoadSpriteFileEntry(const char* name) {
    char entry[48];
    // At most 40 characters of name, 4 of the suffix and the terminator: 45 of the 48 bytes.
    std::snprintf(entry, sizeof entry, "%.40s.SPR", name);
    uint8_t* data = LoadResource(TextureSet, entry, RES_POOL);
    if (data == nullptr) return nullptr;
    const uint32_t size = ResSize;
    auto* file = reinterpret_cast<LoadedSpriteFile*>(AllocAlignedMemory(sizeof(LoadedSpriteFile)));
    *file = LoadedSpriteFile{data, nullptr, size};
    return file;
}

}  // namespace

LoadedSpriteFile* LoadFirstSpriteFile(const char* name) {
    LoadedSpriteFile* file = LoadSpriteFileEntry(name);
    if (file != nullptr) LoadedFiles = file;
    return file;
}

LoadedSpriteFile* LoadNextSpriteFile(const char* name) {
    LoadedSpriteFile* file = LoadSpriteFileEntry(name);
    if (file == nullptr) return nullptr;
    // The former last entry is linked only when it lies at a lower address than the new one;
    // otherwise its Next stays as it is. Either way the new entry becomes the last.
    if (LoadedFiles != nullptr && LoadedFiles < file) LoadedFiles->Next = file;
    LoadedFiles = file;
    return file;
}

void NoOpSpriteRelease() {}

void ReplaceSprite() {
    DebugPrint("ReplaceSprite called");
}
