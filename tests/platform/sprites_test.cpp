// Sprites: frames of pieces, screen rectangles under each program's shifts, one-frame sprites,
// transparency and colour, update callbacks, the ring's limit and the loaded sprite files.
#include "platform/sprites.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/graphics_device.h"
#include "platform/memory_pool.h"
#include "platform/resource_set.h"
#include "tests/support/two_d.h"
#include "tools/spr_writer.h"

namespace {

using tools::SprColour;
using tools::SprForm;
using tools::SprImage;

// Builds small sprite files, loads them through the sprite system and compares the quads it emits,
// its node lists and its counters with worked values. The fixture writes three solid images to a
// texture set and lets InitSprites call Loader, which fills the frame table that the tests index
// as 0 and 1. Adding a sprite takes a node from a ring and one primitive node for each piece of
// its frame; DrawSprites turns those into quads on a texture page, and removal gives them back.
// Frame table, ring, counters and display shifts are globals, so set-up, flushes and tear-down
// keep the tests apart.
SprImage Solid(uint16_t width, uint16_t height) {
    SprImage image;
    image.form = SprForm::Colours16;
    image.width = width;
    image.height = height;
    image.palette.assign(16, SprColour(31, 31, 31));
    image.pixels.assign(size_t{width} * height, 1);
    return image;
}

class SpritesTest : public testing_support::TwoDTest {
protected:
    void SetUp() override {
        StartTwoD();
        WriteSet("TEXTURES", {{"BOX.SPR", *tools::BuildSpr(Solid(16, 16))},
                              {"BAR.SPR", *tools::BuildSpr(Solid(8, 4))},
                              {"KNOB.SPR", *tools::BuildSpr(Solid(4, 4))}});
        InitSprites(Loader, 16, 8);
        // The race leaves the Y position shift as it finds it, and the tests below count on
        // finding 1: a sprite at Y 30 is expected at screen row 60.
        SetRaceShifts();
        // Drops what set-up logged, so that Logged answers for the test's own calls.
        messages.clear();
    }
    void TearDown() override {
        // The shifts are globals; the start-up values also put back the Y shift of 1 that the race
        // set-up relies on.
        SetStartupShifts();
        StopTwoD();
    }
    // The program's frames: 0 a box, 1 a bar with a knob and a box beside it.
    static void Loader() {
        AddSpriteFrame("BOX");
        AddSpriteFrame("BAR");
        // A sub-frame joins the frame opened last, here the bar's, so the order of these calls
        // decides which frame owns a piece. The offsets are in position units and are shifted
        // together with the sprite's position.
        AddSubFrame("KNOB", 10, -2);
        AddSubFrame("BOX", -20, 6);
    }
    // Frame 0 placed as the example has it: 16 x 16 at (8, 32) of page 3.
    static void PlaceBoxOnPage3() { FrameTable[0][0].Rect = TextureRect{8, 32, 0, 16, 16, 3}; }
    // Lists the active sprites in ring order, which is creation order. They follow directly after
    // the head node, and the walk is bounded by the count because a ring has no null at its end.
    static std::vector<SpriteNode*> Active() {
        std::vector<SpriteNode*> out;
        SpriteNode* node = SpriteHead->Next;
        for (int32_t i = 0; i < ActiveSprites; ++i, node = node->Next) out.push_back(node);
        return out;
    }
};

TEST_F(SpritesTest, ScreenRectanglesFollowTheShiftsAndDoubling) {
    // Fixes where the texels lie, so the texture coordinates below do not depend on where the
    // loader put the box.
    PlaceBoxOnPage3();
    struct Case {
        const char* name;
        void (*shifts)();
        uint8_t doubled;
        float left, top, right, bottom;
    };
    // The sprite stands at (100, 50) and the box is 16 x 16. The front end doubles only
    // vertically: top 50 << 1 = 100, bottom 100 + (16 << 1) = 132, while left and right stay 100
    // and 116. The race doubles positions but not sizes, unless the sprite itself is doubled:
    // right is 200 + 16 = 216, or 200 + 32 = 232. Its top of 100 needs the Y shift of 1 left by
    // the case before it, so the order of the rows matters.
    const Case cases[] = {
        {"front end", SetFrontEndShifts, 0, 100, 100, 116, 132},
        {"race", SetRaceShifts, 0, 200, 100, 216, 116},
        {"race, doubled", SetRaceShifts, 1, 200, 100, 232, 132},
        {"start-up", SetStartupShifts, 0, 200, 100, 232, 132},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.shifts();
        FlushBuffers();
        SpriteNode* sprite = AddUpdatingSprite(0, 100, 50, 20, 255);
        sprite->Doubled = c.doubled;
        DrawSprites();
        const auto quads = Quads(3);
        ASSERT_EQ(quads.size(), 1u);
        const testing_support::EmittedQuad& q = quads[0];
        EXPECT_EQ(q.Left(), c.left);
        EXPECT_EQ(q.Top(), c.top);
        EXPECT_EQ(q.Right(), c.right);
        EXPECT_EQ(q.Bottom(), c.bottom);
        EXPECT_EQ(q.v[1].sx, c.right);
        EXPECT_EQ(q.v[3].sy, c.bottom);
        // The texels are the frame's whatever the size on screen.
        EXPECT_FLOAT_EQ(q.v[0].tu * 256, 8);
        // The box starts at texel (8, 32) and is 16 x 16, so the opposite corner is (24, 48), in
        // 256ths of a page.
        EXPECT_FLOAT_EQ(q.v[0].tv * 256, 32);
        EXPECT_FLOAT_EQ(q.v[2].tu * 256, 24);
        EXPECT_FLOAT_EQ(q.v[2].tv * 256, 48);
        EXPECT_FLOAT_EQ(q.v[0].sz, 0.013f) << "depth 20";
        EXPECT_FLOAT_EQ(q.v[0].rhw, 1.0f / 0.013f);
        EXPECT_EQ(sprite->FirstPrim->SX, c.left) << "the node keeps its screen position";
        // Without this the sprite would be drawn again in the next case and give a second quad.
        // The node stays part of the ring after removal, so it can still be read on the next line.
        RemoveSprite(sprite);
        EXPECT_EQ(sprite->Doubled, 0) << "cleared when removed";
    }
}

// Each program's display scale; the race keeps the Y shift it found (here 0 and 1 before it).
TEST_F(SpritesTest, EachProgramSetsItsDisplayShifts) {
    struct Case {
        const char* name;
        void (*shifts)();
        int32_t yBefore;
        int32_t posX, posY, sizeW, sizeH, glyphW, glyphH;
    };
    const Case cases[] = {
        {"start-up", SetStartupShifts, 0, 1, 1, 1, 1, 1, 1},
        {"front end", SetFrontEndShifts, 0, 0, 1, 0, 1, 0, 1},
        {"race after 0", SetRaceShifts, 0, 1, 0, 0, 0, 0, 0},
        {"race after 1", SetRaceShifts, 1, 1, 1, 0, 0, 0, 0},
        {"hiscores", SetHiscoreShifts, 0, 1, 1, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No case expects 7, so a shift that a function fails to set shows up. The Y position
        // shift gets its own starting value because the race is meant to keep it.
        PosShiftX = SizeShiftW = SizeShiftH = GlyphShiftW = GlyphShiftH = 7;
        PosShiftY = c.yBefore;
        c.shifts();
        EXPECT_EQ(PosShiftX, c.posX);
        EXPECT_EQ(PosShiftY, c.posY);
        EXPECT_EQ(SizeShiftW, c.sizeW);
        EXPECT_EQ(SizeShiftH, c.sizeH);
        EXPECT_EQ(GlyphShiftW, c.glyphW);
        EXPECT_EQ(GlyphShiftH, c.glyphH);
    }
}

TEST_F(SpritesTest, EachPieceOfAFrameLiesAtItsOffset) {
    const TextureRect bar = *GetTexture("BAR");
    const TextureRect knob = *GetTexture("KNOB");
    ASSERT_EQ(FrameTable[1][0].A, 3) << "three pieces";
    SpriteNode* sprite = AddUpdatingSprite(1, 40, 30, 0, 255);
    EXPECT_EQ(sprite->PrimCount, 3);
    EXPECT_EQ(PrimInUse, 3);
    DrawSprites();
    const auto quads = Quads(bar.Page);
    ASSERT_EQ(quads.size(), 3u);
    // The bar lies at (40 << 1, 30 << 1) = (80, 60). The knob's offset gives (40 + 10, 30 - 2),
    // shifted to (100, 56), and the box's gives (40 - 20, 30 + 6), shifted to (40, 72). Widths are
    // not shifted in the race.
    const float lefts[3] = {80, 100, 40}, tops[3] = {60, 56, 72}, widths[3] = {8, 4, 16};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(quads[i].Left(), lefts[i]) << i;
        EXPECT_EQ(quads[i].Top(), tops[i]) << i;
        EXPECT_EQ(quads[i].Right() - quads[i].Left(), widths[i]) << i;
    }
    // The second quad takes its texels from the knob, so pieces are drawn in the order in which
    // they were added.
    EXPECT_FLOAT_EQ(quads[1].v[0].tu * 256, knob.X);
    EXPECT_EQ(sprite->LastPrim, sprite->FirstPrim->Next->Next);
}

TEST_F(SpritesTest, AFrameKeepsItsPiecesTogetherWhenThePoolMovesOnBetweenThem) {
    const int32_t frame = AddSpriteFrame("BAR");
    AllocMemory(64);  // something else takes the pool after the first record
    AddSubFrame("KNOB", 5, 5);
    AddSubFrame("KNOB", 9, 9);
    // FrameTable[frame] is indexed as one array, so its records must lie side by side even though
    // the pool handed out other memory between the first and the second.
    ASSERT_EQ(FrameTable[frame][0].A, 3);
    EXPECT_EQ(FrameTable[frame][1].A, 5);
    EXPECT_EQ(FrameTable[frame][2].B, 9);
    EXPECT_EQ(FrameTable[frame][0].Rect.W, 8);
    EXPECT_EQ(FrameTable[frame][2].Rect.W, 4);
}

TEST_F(SpritesTest, OneFrameSpritesAreDrawnOnceAndGiveTheirNodesBack) {
    SpriteNode* kept = AddUpdatingSprite(0, 10, 10, 0, 255);
    // Taken after the kept sprite is added; the bar then adds one sprite and three primitive
    // nodes, and drawing must bring both counts back to these values.
    const int16_t active = ActiveSprites, inUse = PrimInUse;
    SpriteNode* once = AddSprite(1, 50, 10, 0, 255);
    EXPECT_EQ(once->OneFrame, 1);
    EXPECT_EQ(kept->OneFrame, 0);
    EXPECT_EQ(ActiveSprites, active + 1);
    EXPECT_EQ(PrimInUse, inUse + 3);
    const TextureRect box = *GetTexture("BOX");
    DrawSprites();
    EXPECT_EQ(ActiveSprites, active);
    EXPECT_EQ(PrimInUse, inUse);
    EXPECT_EQ(Active(), std::vector<SpriteNode*>{kept});
    // Drawn in creation order: the kept box first, then the bar's pieces.
    const auto quads = Quads(box.Page);
    ASSERT_EQ(quads.size(), 4u);
    EXPECT_EQ(quads[0].Left(), 20);
    EXPECT_EQ(quads[1].Left(), 100);
    // Empties the vertex buffers, so the next count covers the second draw alone.
    FlushBuffers();
    DrawSprites();
    EXPECT_EQ(Quads(box.Page).size(), 1u) << "only the kept sprite the next time";
}

TEST_F(SpritesTest, TransparencyOtherThan255DrawsAtHalfAlphaInTheSpriteColour) {
    const TextureRect box = *GetTexture("BOX");
    SpriteNode* opaque = AddUpdatingSprite(0, 0, 0, 0, 255);
    // 254 is the closest value to 255, which shows that transparency is a switch and not a scale:
    // this sprite gets alpha 0x80, not 0xFE.
    SpriteNode* clear = AddUpdatingSprite(0, 40, 0, 0, 254);
    EXPECT_EQ(opaque->R, 240);
    SetSpriteRGB(clear, 10, 20, 30);
    // Changes one channel of the default 240, 240, 240 and then applies it; 99 is 0x63, hence
    // 0xFFF063F0 below.
    opaque->G = 99;
    ApplySpriteRGB(opaque);
    DrawSprites();
    const auto quads = Quads(box.Page);
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_EQ(quads[0].v[0].colour, 0xFFF063F0u);
    EXPECT_EQ(quads[1].v[3].colour, 0x800A141Eu);
}

struct UpdateLog {
    std::vector<int16_t> xs;
};
// A callback receives nothing but its node, so the log is reached through this global. The test
// points it at a local and clears it again before that local goes away.
UpdateLog* Log = nullptr;

void Record(SpriteNode* node) {
    Log->xs.push_back(node->X);
}
void RecordAndRemove(SpriteNode* node) {
    // The position is noted before the removal, while the node still belongs to this sprite.
    Log->xs.push_back(node->X);
    RemoveSprite(node);
}

TEST_F(SpritesTest, ACallbackMayRemoveItsOwnSprite) {
    UpdateLog log;
    Log = &log;
    const int16_t xs[] = {1, 2, 3, 4};
    for (int16_t x : xs) {
        SpriteNode* node = AddUpdatingSprite(0, x, 0, 0, 255);
        node->Update = x == 2 ? RecordAndRemove : Record;
    }
    // A sprite to which the test gives no callback must pass through UpdateSprites without harm
    // and still count as active.
    AddUpdatingSprite(0, 5, 0, 0, 255);  // no callback set
    UpdateSprites();
    // The sprite at 2 removes itself during this pass, yet 3 and 4 are still visited: the walk
    // must not lose its way when the current node leaves the list.
    EXPECT_EQ(log.xs, (std::vector<int16_t>{1, 2, 3, 4}));
    EXPECT_EQ(ActiveSprites, 4);
    log.xs.clear();
    UpdateSprites();
    EXPECT_EQ(log.xs, (std::vector<int16_t>{1, 3, 4}));
    Log = nullptr;
}

TEST_F(SpritesTest, AtMostMaxSpritesLessOneAreActive) {
    InitSprites(nullptr, 4, 0);
    // With a count of 0 the index 0 passed below names no frame, which keeps this test to the
    // sprite nodes.
    FrameCount = 0;
    messages.clear();
    SpriteNode* a = AddUpdatingSprite(0, 0, 0, 0, 255);
    SpriteNode* b = AddUpdatingSprite(0, 0, 0, 0, 255);
    EXPECT_FALSE(Logged("Not Enough SPRITES!"));
    SpriteNode* c = AddUpdatingSprite(0, 0, 0, 0, 255);
    EXPECT_TRUE(Logged("Not Enough SPRITES!")) << "the third uses the last free node";
    messages.clear();
    // No free node is left, so the caller gets a spare one: not null, different from the three
    // active nodes and not counted. Removing it later must not lower the count either.
    SpriteNode* d = AddUpdatingSprite(0, 0, 0, 0, 255);
    EXPECT_TRUE(Logged("Not Enough SPRITES!"));
    EXPECT_EQ(ActiveSprites, 3);
    ASSERT_NE(d, nullptr);
    EXPECT_NE(d, a);
    EXPECT_NE(d, b);
    EXPECT_NE(d, c);
    d->Update = UpdateNothing;  // an owner may write to it as to any sprite
    d->X = 300;
    RemoveSprite(d);
    EXPECT_EQ(ActiveSprites, 3);
    RemoveSprite(b);
    EXPECT_EQ(ActiveSprites, 2);
    // Removing a sprite twice must not lower the count or disturb the ring a second time.
    RemoveSprite(b);
    EXPECT_EQ(ActiveSprites, 2) << "a sprite is ended once";
    EXPECT_EQ(Active(), (std::vector<SpriteNode*>{a, c}));
    EXPECT_EQ(AddUpdatingSprite(0, 0, 0, 0, 255), b) << "the ended node is the free one";
    // The reused node goes to the end of the order and not back to its old place between the other
    // two.
    EXPECT_EQ(Active(), (std::vector<SpriteNode*>{a, c, b}));
}

TEST_F(SpritesTest, FramesBeyondTheTableAreRefused) {
    for (int i = FrameCount; i < MaxFrames; ++i) ASSERT_GE(AddSpriteFrame("KNOB"), 0);
    EXPECT_EQ(AddSpriteFrame("BOX"), -1);
    EXPECT_TRUE(Logged("TOO MANY SPRITE FRAMES!"));
    const int16_t frames = FrameCount;
    // The refused frame must not leave the previous one open, or this box would become a second
    // piece of the last knob.
    AddSubFrame("BOX", 1, 1);  // no current frame: nothing is added anywhere
    EXPECT_EQ(FrameTable[frames - 1][0].A, 1);
    // A sprite without a valid frame still takes a sprite node but no primitive nodes, so drawing
    // and removal must cope with an empty list of pieces.
    SpriteNode* none = AddUpdatingSprite(-1, 0, 0, 0, 255);
    EXPECT_EQ(none->PrimCount, 0);
    EXPECT_EQ(PrimInUse, 0);
    DrawSprites();
    RemoveSprite(none);
    EXPECT_EQ(ActiveSprites, 0);
}

// A sprite counts its nodes in 8 bits, one per piece of its frame: a frame asked for more pieces
// than that count can tell still gives sprites whose count and nodes agree, and which give every
// node back.
TEST_F(SpritesTest, AFrameOfMorePiecesThanAnEightBitCountStaysWholeInItsSprites) {
    const int32_t frame = AddSpriteFrame("KNOB");
    ASSERT_GE(frame, 0);
    // Asks for 300 pieces together with the first. Kept in 8 bits, 300 would wrap to 300 - 256 =
    // 44, and removal by that count would leave nodes behind; the frame stops at 255 instead.
    for (int i = 1; i < 300; ++i) AddSubFrame("KNOB", i % 8, i % 5);
    const int32_t pieces = FrameTable[frame][0].A;
    EXPECT_EQ(pieces, 255) << "as many as the count can tell";
    SpriteNode* sprite = AddUpdatingSprite(frame, 0, 0, 0, 255);
    EXPECT_EQ(sprite->PrimCount, pieces);
    EXPECT_EQ(PrimInUse, pieces);
    RemoveSprite(sprite);
    EXPECT_EQ(PrimInUse, 0) << "every node is back";
}

TEST_F(SpritesTest, APageTheDeviceDoesNotHaveDrawsUntextured) {
    // The second value is the harder one: it is a real buffer slot, but that of solid quads, so
    // checking only against the number of slots would let it through. Both must end in the
    // untextured slot.
    for (uint16_t page : {uint16_t{40}, static_cast<uint16_t>(TexturePageCount + 1)}) {
        SCOPED_TRACE(page);
        FrameTable[0][0].Rect = TextureRect{0, 0, 0, 8, 8, page};
        FlushBuffers();
        // A one-frame sprite is gone after the draw, so nothing carries over to the second page.
        AddSprite(0, 10, 10, 0, 255);
        DrawSprites();
        EXPECT_EQ(Quads(TexturePageCount).size(), 1u);
        EXPECT_EQ(Quads(TexturePageCount + 1).size(), 0u) << "never the solid page";
    }
}

TEST_F(SpritesTest, RangesAndRebuilds) {
    std::vector<SpriteNode*> made;
    for (int16_t x = 0; x < 5; ++x) made.push_back(AddUpdatingSprite(0, x, 0, 0, 255));
    // Both ends are included: 1, 2 and 3 go, and the two boxes left hold one primitive node each.
    RemoveSpriteRange(made[1], made[3]);
    EXPECT_EQ(Active(), (std::vector<SpriteNode*>{made[0], made[4]}));
    EXPECT_EQ(PrimInUse, 2);
    // Sprite 4 gives up the box's single node and takes the bar's three, so the total goes from 2
    // to 1 + 3 = 4.
    made[4]->Frame = 1;
    RebuildSprite(made[4]);
    EXPECT_EQ(made[4]->PrimCount, 3);
    EXPECT_EQ(PrimInUse, 4);
    RemoveAllSprites();
    EXPECT_EQ(ActiveSprites, 0);
    EXPECT_EQ(PrimInUse, 0);
}

TEST_F(SpritesTest, SpriteFilesAreReadIntoAList) {
    LoadedSpriteFile* first = LoadFirstSpriteFile("BOX");
    LoadedSpriteFile* second = LoadNextSpriteFile("BAR");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->Next, second);
    EXPECT_EQ(second->Next, nullptr);
    EXPECT_EQ(first->Size, tools::BuildSpr(Solid(16, 16))->size());
    // A missing file yields null and leaves the tail of the list as it was, so a later load could
    // still be appended.
    EXPECT_EQ(LoadNextSpriteFile("NOTHERE"), nullptr);
    EXPECT_EQ(second->Next, nullptr);
    LoadedSpriteFile* fresh = LoadFirstSpriteFile("KNOB");
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(second->Next, nullptr) << "a first file starts a new list";
}

}  // namespace
