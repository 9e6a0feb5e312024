// Text objects: the text ring, glyph layout in the current font, drawing and alignment.
#include "platform/text_objects.h"

#include <cstring>

#include "platform/debug.h"
#include "platform/fonts.h"
#include "platform/memory_pool.h"
#include "platform/node_ring.h"
#include "platform/two_d_draw.h"

// Lays strings out as one textured rectangle per character and draws them from a fixed ring of
// nodes. The current font is read when a text is made or replaced and copied into its glyph nodes,
// so selecting another font later leaves existing texts as they are. The display shifts are read
// at each draw and by the alignment, so they must be set before a text is aligned. InitStrings
// comes first; a node goes back to the ring when its text is removed, or after one draw for a
// one-frame text.
uint8_t TextR = TEXT_START_COLOUR, TextG = TEXT_START_COLOUR, TextB = TEXT_START_COLOUR;
uint8_t TextAlpha = 255;
uint8_t TextLayer = 1;

StringNode* StringNodes = nullptr;
int16_t MaxStrings = 0;
int16_t ActiveStrings = 0;
StringNode* StringHead = nullptr;
StringNode* StringFree = nullptr;

namespace {

// About the z of a sprite with Depth 70 (0.015 - 70 x 0.0001), so sprites of higher Depth get a
// smaller z than text. TEXT_RHW is the reciprocal, 1 / 0.008 = 125.
constexpr float TEXT_DEPTH = 0.008f;
constexpr float TEXT_RHW = 125.0f;

StringNode SpareString{};

NodeRing<StringNode> Ring() {
    return {StringNodes, MaxStrings, ActiveStrings, StringHead, StringFree};
}

// Lays the text out as glyph nodes in the current font.
void LayOut(StringNode* node, const char* text) {
    // Set empty first: with no text, no font or no glyph nodes to be had, the object stays in the
    // ring and shows nothing.
    node->FirstPrim = node->LastPrim = nullptr;
    node->Length = 0;
    if (text == nullptr || FontCharMap == nullptr) return;
    const size_t length = strnlen(text, MAX_TEXT_LENGTH);
    PrimNode* last = nullptr;
    PrimNode* glyph = ClaimPrimNodes(static_cast<int32_t>(length), &last);
    if (glyph == nullptr) return;
    node->FirstPrim = glyph;
    node->LastPrim = last;
    node->Length = static_cast<uint8_t>(length);
    for (size_t i = 0; i < length; ++i, glyph = glyph->Next) {
        uint32_t code = static_cast<uint8_t>(text[i]);
        if (code >= FONT_CHARACTERS) code = FONT_CHARACTERS - 1;
        uint32_t g = FontCharMap[code];
        if (g >= FONT_GLYPH_TABLE) g = 0;
        glyph->U = FontGlyphU[g];
        glyph->V = FontGlyphV[g];
        glyph->W = FontGlyphWidth[g];
        // Here DX is the step to the next character, not an offset from the object as in a sprite
        // piece.
        glyph->DX = static_cast<int16_t>(FontGlyphWidth[g]);
        glyph->DY = 0;
        glyph->H = FontHeight;
        glyph->Page = FontPage;
        glyph->R = node->R;
        glyph->G = node->G;
        glyph->B = node->B;
        glyph->Alpha = node->Alpha == 255 ? 255 : 128;
    }
}

StringNode* MakeString(const char* text, int32_t x, int32_t y, uint8_t layer, uint8_t alpha,
                       uint8_t oneFrame) {
    NodeRing<StringNode> ring = Ring();
    if (!ring.HasRoom()) {
        DebugPrint("Not Enough STRINGS!");
        SpareString = StringNode{};
        return &SpareString;
    }
    StringNode* node = ring.Take();
    node->X = static_cast<int16_t>(x);
    node->Y = static_cast<int16_t>(y);
    node->R = TextR;
    node->G = TextG;
    node->B = TextB;
    node->Alpha = alpha;
    node->Layer = layer;
    node->OneFrame = oneFrame;
    LayOut(node, text);
    // With MaxStrings 32 the 31st text prints this and is still shown; the 32nd request gets
    // SpareString.
    if (ActiveStrings == MaxStrings - 1) DebugPrint("Not Enough STRINGS!");
    return node;
}

void EndString(StringNode* node) {
    ReturnPrimNodes(node->FirstPrim, node->LastPrim, node->Length);
    node->FirstPrim = node->LastPrim = nullptr;
    node->Length = 0;
    Ring().Release(node);
}

bool IsActive(const StringNode* node) {
    return node != &SpareString && Ring().IsActive(node);
}

// Starts at the shifted position and moves right by each glyph's DX, scaled by the glyph shift and
// not the position shift. A glyph 8 wide and 12 high at U 40, V 16 reads u 41 to 49 and v 17 to
// 28.
void DrawString(const StringNode* node) {
    int32_t px = ShiftLeft(node->X, PosShiftX);
    const int32_t py = ShiftLeft(node->Y, PosShiftY);
    PrimNode* glyph = node->FirstPrim;
    for (int32_t i = 0; i < node->Length; ++i, glyph = glyph->Next) {
        glyph->SX = static_cast<int16_t>(px);
        glyph->SY = static_cast<int16_t>(py);
        // One texel in from the left and the top of the glyph's cell.
        const TwoDQuad quad{
            px,           py,           glyph->W << GlyphShiftW, glyph->H << GlyphShiftH,
            glyph->U + 1, glyph->V + 1, glyph->U + glyph->W + 1, glyph->V + glyph->H,
            TEXT_DEPTH,   TEXT_RHW,     PieceColour(*glyph)};
        SelectPieceImagePage(glyph->Page);
        DrawTwoDQuad(quad);
        px += glyph->DX << GlyphShiftW;
    }
}

// The width that alignment works with, in display units.
int32_t AlignWidth(const StringNode* node) {
    uint16_t width = 0;
    const PrimNode* glyph = node->FirstPrim;
    for (int32_t i = 0; i < node->Length; ++i, glyph = glyph->Next) {
        width = static_cast<uint16_t>(width + glyph->W);
    }
    int32_t w = static_cast<int16_t>(width);
    // A position unit is 2 pixels here and a glyph texel 1, so 60 texels are 30 units. Centred on
    // 160, such a text starts at 145, pixel 290, and ends at pixel 350, evenly about 320. With
    // equal shifts a texel is one unit and nothing is halved.
    if (GlyphShiftW == 0 && PosShiftX == 1) w >>= 1;
    return w;
}

}  // namespace

void InitStrings(void (*loader)(), int32_t maxStrings) {
    MaxStrings = static_cast<int16_t>(maxStrings > 0 ? maxStrings : 0);
    StringNodes = reinterpret_cast<StringNode*>(
        AllocAlignedMemory(static_cast<uint32_t>(MaxStrings * sizeof(StringNode))));
    if (loader != nullptr) loader();
    Ring().Link();
}

void ResetStrings() {
    Ring().Link();
}

StringNode* AddString(int32_t x, int32_t y, const char* text) {
    StringNode* node = MakeString(text, x, y, TextLayer, TextAlpha, 1);
    // The spare node takes this write too, so no test is needed. The type of Update picks the
    // StringNode form among the functions named UpdateNothing.
    node->Update = UpdateNothing;
    return node;
}

StringNode* AddUpdatingString(const char* text, int32_t x, int32_t y, int32_t layer,
                              int32_t alpha) {
    return MakeString(text, x, y, static_cast<uint8_t>(layer), static_cast<uint8_t>(alpha), 0);
}

void ReplaceStringText(StringNode* node, const char* text, int32_t x, int32_t y, int32_t layer,
                       int32_t alpha) {
    if (!IsActive(node)) return;
    // Given back before LayOut claims, so the new text can use the same nodes. OneFrame, Update
    // and UserData stay.
    ReturnPrimNodes(node->FirstPrim, node->LastPrim, node->Length);
    node->X = static_cast<int16_t>(x);
    node->Y = static_cast<int16_t>(y);
    node->Layer = static_cast<uint8_t>(layer);
    node->Alpha = static_cast<uint8_t>(alpha);
    LayOut(node, text);
}

void RemoveString(StringNode* node) {
    if (IsActive(node)) EndString(node);
}

void RemoveAllStrings() {
    while (ActiveStrings > 0 && StringHead != nullptr) EndString(StringHead->Next);
}

void RemoveStringRange(StringNode* first, StringNode* last) {
    if (first == &SpareString || last == &SpareString) return;
    Ring().EndRange(first, last, EndString);
}

void UpdateStrings() {
    Ring().ForEach([](StringNode* node) {
        if (node->Update != nullptr) node->Update(node);
    });
}

void DrawStrings() {
    ForgetPieceImagePage();
    Ring().ForEach([](StringNode* node) {
        DrawString(node);
        if (node->OneFrame == 1) EndString(node);
    });
}

void SetStringRGB(StringNode* node, uint8_t r, uint8_t g, uint8_t b) {
    node->R = r;
    node->G = g;
    node->B = b;
    ApplyStringRGB(node);
}

void ApplyStringRGB(StringNode* node) {
    SetRunColour(node->FirstPrim, node->Length, node->R, node->G, node->B);
}

// Measures the glyphs the object holds now, so align again after ReplaceStringText, which sets X
// anew.
void CentreString(StringNode* node, int32_t x) {
    node->X = static_cast<int16_t>(x - AlignWidth(node) / 2);
}

void RightAlignString(StringNode* node, int32_t x) {
    node->X = static_cast<int16_t>(x - AlignWidth(node));
}

void UpdateNothing(StringNode*) {}
void UpdateNothing() {}
