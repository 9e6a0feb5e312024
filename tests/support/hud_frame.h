// A race loaded on the headless display for the head-up display's tests, and what they read back
// of the one-frame sprites and texts the display adds.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/headless/display_controls.h"
#include "platform/fonts.h"
#include "platform/frame_pacing.h"
#include "platform/sprites.h"
#include "platform/text_objects.h"
#include "tests/support/support.h"
#include "tools/race_frames.h"

namespace hud_test {

struct DrawnSprite {
    int32_t frame = 0, x = 0, y = 0;
    uint8_t r = 0, g = 0, b = 0, transparency = 0;
    // The box its pieces cover in 640 x 480 screen pixels (a texel is a pixel in the race).
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// The sprites in creation order.
inline std::vector<DrawnSprite> Sprites() {
    std::vector<DrawnSprite> out;
    SpriteNode* n = SpriteHead->Next;
    for (int32_t k = 0; k < ActiveSprites; ++k, n = n->Next) {
        DrawnSprite d{n->Frame, n->X, n->Y, n->R, n->G, n->B, n->Transparency};
        d.left = d.top = INT32_MAX;
        d.right = d.bottom = INT32_MIN;
        const PrimNode* piece = n->FirstPrim;
        for (int32_t i = 0; i < n->PrimCount && piece != nullptr; ++i, piece = piece->Next) {
            const int32_t x = (n->X + piece->DX) << PosShiftX, y = (n->Y + piece->DY) << PosShiftY;
            d.left = std::min(d.left, x);
            d.top = std::min(d.top, y);
            d.right = std::max(d.right, x + (piece->W << SizeShiftW));
            d.bottom = std::max(d.bottom, y + (piece->H << SizeShiftH));
        }
        out.push_back(d);
    }
    return out;
}

inline std::vector<StringNode*> Strings() {
    std::vector<StringNode*> out;
    StringNode* n = StringHead->Next;
    for (int32_t k = 0; k < ActiveStrings; ++k, n = n->Next) out.push_back(n);
    return out;
}

// The width of a text object in display units, as the alignment counts it.
inline int32_t Width(const StringNode* node) {
    int32_t w = 0;
    const PrimNode* glyph = node->FirstPrim;
    for (int32_t i = 0; i < node->Length; ++i, glyph = glyph->Next) w += glyph->W;
    return GlyphShiftW == 0 && PosShiftX == 1 ? w / 2 : w;
}

// Whether the object is centred on x: its middle within half a display unit of x (a text of odd
// width cannot sit exactly on it).
inline bool CentredOn(const StringNode* node, int32_t x) {
    const int32_t off = 2 * node->X + Width(node) - 2 * x;
    return off >= -1 && off <= 1;
}

// Whether the object holds `text` in `font`: the same glyphs as a text laid out afresh.
inline bool Holds(const StringNode* node, int32_t font, const char* text) {
    SelectFont(font);
    StringNode* ref = AddString(0, 0, text);
    bool same = ref->Length == node->Length;
    const PrimNode *a = node->FirstPrim, *b = ref->FirstPrim;
    for (int32_t i = 0; same && i < node->Length; ++i, a = a->Next, b = b->Next)
        same = a->U == b->U && a->V == b->V && a->W == b->W && a->Page == b->Page;
    RemoveString(ref);
    return same;
}

// The first text object holding `text` in `font`, or nullptr.
inline StringNode* Find(int32_t font, const char* text) {
    for (StringNode* n : Strings())
        if (Holds(n, font, text)) return n;
    return nullptr;
}

inline bool HasSprite(int32_t frame, int32_t x, int32_t y) {
    for (const DrawnSprite& s : Sprites())
        if (s.frame == frame && s.x == x && s.y == y) return true;
    return false;
}

// One race on the default circuit for a whole test program: the display set up as the race sets
// it up, the field on the grid.
class HudTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        data_ = new testing_support::TempDir;
        std::string error;
        ASSERT_TRUE(tools::WriteRaceFramesData(data_->path(), 0, error)) << error;
        host_ = new testing_support::HeadlessHost(testing_support::HeadlessSettings(data_->path()));
        frames_ = new tools::RaceFrames;
        frames_->Load(0, 0, 3, true);
        // Sprites and texts at the race's scale: positions doubled, a texel a pixel.
        SetRaceShifts();
    }
    static void TearDownTestSuite() {
        delete frames_;
        delete host_;
        delete data_;
    }
    void SetUp() override { Clear(); }
    // No sprites or texts left from the test before.
    static void Clear() {
        RemoveAllSprites();
        RemoveAllStrings();
    }
    // The scene with whatever the test added over it and `draw` draws, presented, written as a PNG
    // under name. Quads go into the frame's buffers, so `draw` runs after the scene.
    static const host::DisplayFrame& Show(const std::string& name,
                                          const std::function<void()>& draw = {}) {
        PresentFrame(PRESENT_NORMAL);
        frames_->DrawScene();
        if (draw) draw();
        DrawSprites();
        DrawStrings();
        PresentFrame(PRESENT_NORMAL);
        const host::DisplayFrame& frame = *host::RecentFrame(0);
        host::WriteFramePng(frame, testing::TempDir() + "hud_" + name + ".png");
        return frame;
    }

    inline static testing_support::TempDir* data_ = nullptr;
    inline static testing_support::HeadlessHost* host_ = nullptr;
    inline static tools::RaceFrames* frames_ = nullptr;
};

}  // namespace hud_test
