// Text objects: strings laid out in the current font as one textured rectangle per character,
// persistent with an update callback or drawn for one frame.
#pragma once

#include <cstdint>

#include "platform/prim_buffers.h"
#include "platform/sprites.h"

constexpr uint8_t TEXT_START_COLOUR = 240;
constexpr int32_t MAX_TEXT_LENGTH = 255;  // Length is 8 bits

struct StringNode;
using StringUpdate = void (*)(StringNode*);

struct StringNode {
    int16_t X, Y;  // the first character's top-left corner, in display units
    StringUpdate Update;
    alignas(8) uint8_t UserData[NODE_USER_BYTES];
    uint8_t R, G, B;
    uint8_t Alpha;  // 255 opaque, anything else half transparent
    uint8_t Layer;  // kept for the owner; drawing does not look at it
    uint8_t OneFrame;
    uint8_t Length;  // characters, one PrimNode each
    PrimNode* FirstPrim;
    PrimNode* LastPrim;
    StringNode* Next;
    StringNode* Prev;
};

// The settings new text objects take.
extern uint8_t TextR, TextG, TextB;
extern uint8_t TextAlpha;
extern uint8_t TextLayer;

extern StringNode* StringNodes;
extern int16_t MaxStrings;
extern int16_t ActiveStrings;
extern StringNode* StringHead;
extern StringNode* StringFree;

// Takes maxStrings nodes from the pool, calls loader () and links the nodes into an empty ring.
void InitStrings(void (*loader)(), int32_t maxStrings);
void ResetStrings();

// A one-frame text object in the current font with the text settings. Texts are cut to 255
// characters; a character code past the font's map (128 or more) is read as 127. Once
// MaxStrings - 1 are active a request prints "Not Enough STRINGS!" and gets a spare node that is
// never drawn.
StringNode* AddString(int32_t x, int32_t y, const char* text);
// A persistent text object with the given layer and alpha and the text colour; the caller then
// sets Update and UserData.
StringNode* AddUpdatingString(const char* text, int32_t x, int32_t y, int32_t layer, int32_t alpha);
// Gives the glyphs back and lays out the new text at the new place in the current font, with
// the object's colour.
void ReplaceStringText(StringNode* node, const char* text, int32_t x, int32_t y, int32_t layer,
                       int32_t alpha);
void RemoveString(StringNode* node);
void RemoveAllStrings();
void RemoveStringRange(StringNode* first, StringNode* last);

// Calls each active object's Update once in creation order; a callback may remove its own object.
void UpdateStrings();
// Draws the active objects in creation order (depth 0.008) and ends the one-frame ones.
void DrawStrings();

void SetStringRGB(StringNode* node, uint8_t r, uint8_t g, uint8_t b);
void ApplyStringRGB(StringNode* node);

// Moves the object so that it is centred on x, or ends at x. In 320-unit layouts with glyphs at
// texel size (positions doubled) the width counts half.
void CentreString(StringNode* node, int32_t x);
void RightAlignString(StringNode* node, int32_t x);

// The update callback (and InitStrings loader) for text that needs none.
void UpdateNothing(StringNode* node);
void UpdateNothing();
