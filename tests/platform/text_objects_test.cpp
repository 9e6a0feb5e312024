// Text objects: glyph rectangles under each program's shifts, centring and right alignment,
// alpha, one-frame texts, the ring's limit, and long texts and high character codes clamped.
#include "platform/text_objects.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fonts.h"
#include "platform/graphics_device.h"
#include "tests/support/two_d.h"
#include "tools/fnt_writer.h"

namespace {

// A font whose A is 10 wide and B 12, 16 rows high, in cells of 16.
tools::FntFont AbFont() {
    tools::FntFont font = testing_support::PatternFont(16, 16);
    // Clears the pattern's own codes, so only the characters assigned below have a glyph. The
    // entry for 127 gets the distinct width 6, by which a test recognises it.
    font.codes.fill(0);
    font.codes[0] = 'A';
    font.codes[1] = 'B';
    font.widths[0] = 10;
    font.widths[1] = 12;
    font.codes[32] = 127;
    font.widths[32] = 6;
    return font;
}

// Runs each test with one font, loaded as number 0, a ring of eight text nodes and the race's
// shifts. Fonts, ring and shifts are globals shared with the code under test, so set-up builds
// them anew and tear-down restores the start-up shifts.
class TextObjectsTest : public testing_support::TwoDTest {
protected:
    void SetUp() override {
        StartTwoD();
        WriteSet("FONTS", {{"AB.FNT", *tools::BuildFnt(AbFont())}});
        InitFonts();
        ASSERT_EQ(LoadFont("AB"), 0);
        // One of the eight nodes is the ring's head, so seven texts can be active at once.
        InitStrings(UpdateNothing, 8);
        // The race keeps the Y position shift it finds; the tests expect that to be 1, as with Y
        // 20 drawn at row 40.
        SetRaceShifts();
        messages.clear();
    }
    void TearDown() override {
        SetStartupShifts();
        StopTwoD();
    }
};

TEST_F(TextObjectsTest, GlyphRectanglesAndAlignmentFollowTheShifts) {
    struct Case {
        const char* name;
        void (*shifts)();
        float aLeft, aTop, aRight, aBottom, bLeft, bRight;
        int16_t centred,
            rightAligned;  // X after CentreString (node, 320) and RightAlignString (node, 160)
    };
    // The text stands at (100, 20), with A 10 wide and B 12. At start-up positions and glyphs both
    // double: A runs from 200 to 220 and B from there to 244. In the race only positions double,
    // so A ends at 210 and B at 222.
    const Case cases[] = {
        {"race", SetRaceShifts, 200, 40, 210, 56, 210, 222, 315, 149},
        {"front end", SetFrontEndShifts, 100, 40, 110, 72, 110, 122, 309, 138},
        {"start-up", SetStartupShifts, 200, 40, 220, 72, 220, 244, 309, 138},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.shifts();
        FlushBuffers();
        // Layer 3 gives z 0.008, and rhw is its reciprocal, 125.
        StringNode* text = AddUpdatingString("AB", 100, 20, 3, 255);
        EXPECT_EQ(text->Length, 2);
        EXPECT_EQ(text->Layer, 3);
        DrawStrings();
        const auto quads = Quads(FontPage);
        ASSERT_EQ(quads.size(), 2u);
        EXPECT_EQ(quads[0].Left(), c.aLeft);
        EXPECT_EQ(quads[0].Top(), c.aTop);
        EXPECT_EQ(quads[0].Right(), c.aRight);
        EXPECT_EQ(quads[0].Bottom(), c.aBottom);
        EXPECT_EQ(quads[1].Left(), c.bLeft);
        EXPECT_EQ(quads[1].Right(), c.bRight);
        EXPECT_EQ(quads[1].Top(), c.aTop);
        EXPECT_FLOAT_EQ(quads[0].v[0].sz, 0.008f);
        EXPECT_FLOAT_EQ(quads[0].v[0].rhw, 125.0f);
        // One texel in at the left and the right edge, one down at the top only.
        const float u = FontGlyphU[0], v = FontGlyphV[0];
        EXPECT_FLOAT_EQ(quads[0].v[0].tu * 256, u + 1);
        EXPECT_FLOAT_EQ(quads[0].v[0].tv * 256, v + 1);
        EXPECT_FLOAT_EQ(quads[0].v[2].tu * 256, u + 11);
        // The right edge is 1 + 10 = 11 texels in, keeping the full width, while the bottom has no
        // inset, so 15 rows of texels cover the glyph's 16.
        EXPECT_FLOAT_EQ(quads[0].v[2].tv * 256, v + 16);
        // Alignment works in position units, so the width on screen is first shifted back. In the
        // race 22 pixels become 22 >> 1 = 11 units: centred at 320 - 11 / 2 = 315, right-aligned
        // at 160 - 11 = 149. In the front end X is not shifted, so the width stays 22 and gives
        // 309 and 138. Start-up reaches the same values from 44 >> 1 = 22.
        CentreString(text, 320);
        EXPECT_EQ(text->X, c.centred);
        RightAlignString(text, 160);
        EXPECT_EQ(text->X, c.rightAligned);
        // Ends the text, so that the next case finds only its own two glyphs.
        RemoveString(text);
    }
}

TEST_F(TextObjectsTest, AnyAlphaBut255DrawsAtHalf) {
    TextR = 1;
    TextG = 2;
    TextB = 3;
    // 128 and 200 must look alike, both drawn with alpha 0x80: the value chooses between opaque
    // and half and is not used as a strength.
    AddUpdatingString("A", 0, 0, 1, 128);
    AddUpdatingString("A", 20, 0, 1, 200);
    AddUpdatingString("A", 40, 0, 1, 255);
    DrawStrings();
    const auto quads = Quads(FontPage);
    ASSERT_EQ(quads.size(), 3u);
    EXPECT_EQ(quads[0].v[0].colour, 0x80010203u);
    EXPECT_EQ(quads[1].v[0].colour, 0x80010203u);
    EXPECT_EQ(quads[2].v[0].colour, 0xFF010203u);
}

TEST_F(TextObjectsTest, OneFrameTextIsDrawnOnceWithTheTextSettings) {
    // AddString has no parameters for alpha and layer and takes them from these globals; the node
    // then holds its own copies.
    TextAlpha = 100;
    TextLayer = 8;
    StringNode* once = AddString(10, 10, "ABBA");
    EXPECT_EQ(once->OneFrame, 1);
    EXPECT_EQ(once->Alpha, 100);
    EXPECT_EQ(once->Layer, 8);
    EXPECT_EQ(PrimInUse, 4);
    SetStringRGB(once, 9, 8, 7);
    DrawStrings();
    // Drawing gives back the four glyph nodes and the text node, yet the quads already emitted
    // stay in the buffer until it is flushed.
    EXPECT_EQ(PrimInUse, 0);
    EXPECT_EQ(ActiveStrings, 0);
    const auto quads = Quads(FontPage);
    ASSERT_EQ(quads.size(), 4u);
    EXPECT_EQ(quads[3].v[0].colour, 0x80090807u);
    FlushBuffers();
    DrawStrings();
    EXPECT_TRUE(Quads(FontPage).empty());
}

TEST_F(TextObjectsTest, LongTextsAreCutAndHighCodesReadAs127) {
    const std::string longText(300, 'A');
    StringNode* text = AddUpdatingString(longText.c_str(), 0, 0, 1, 255);
    EXPECT_EQ(text->Length, 255);
    EXPECT_EQ(PrimInUse, 255);
    // The removal must return as many nodes as the cut text took, 255 and not the 300 characters
    // asked for.
    RemoveString(text);
    EXPECT_EQ(PrimInUse, 0);
    // Where char is signed these two codes are negative, so using them directly as an index would
    // reach before the table. 0x80 is the first code above 127.
    const char high[] = {'A', static_cast<char>(0xE9), static_cast<char>(0x80), '\0'};
    text = AddUpdatingString(high, 0, 0, 1, 255);
    ASSERT_EQ(text->Length, 3);
    EXPECT_EQ(text->FirstPrim->Next->W, 6) << "the glyph of code 127";
    EXPECT_EQ(text->LastPrim->W, 6);
}

TEST_F(TextObjectsTest, EmptyTextsHaveNoGlyphsAndTheRingKeepsOneNode) {
    // An empty text takes a text node but no glyph nodes, so its removal has no glyphs to give
    // back.
    StringNode* empty = AddUpdatingString("", 0, 0, 1, 255);
    EXPECT_EQ(empty->Length, 0);
    EXPECT_EQ(PrimInUse, 0);
    RemoveString(empty);
    EXPECT_EQ(PrimInUse, 0);
    EXPECT_EQ(ActiveStrings, 0);
    for (int i = 0; i < 6; ++i) AddUpdatingString("A", 0, 0, 1, 255);
    EXPECT_FALSE(Logged("Not Enough STRINGS!"));
    AddUpdatingString("A", 0, 0, 1, 255);
    EXPECT_TRUE(Logged("Not Enough STRINGS!")) << "the seventh of eight uses the last free node";
    // With seven texts active this one gets a spare node: it may be written to and removed, but
    // neither count moves. Its two letters take no glyph nodes, so the total stays 7 and does not
    // become 9.
    StringNode* spare = AddString(0, 0, "AB");
    EXPECT_EQ(ActiveStrings, 7);
    EXPECT_EQ(PrimInUse, 7);
    spare->X = 5;
    RemoveString(spare);
    EXPECT_EQ(ActiveStrings, 7);
    RemoveAllStrings();
    EXPECT_EQ(ActiveStrings, 0);
    EXPECT_EQ(PrimInUse, 0);
}

TEST_F(TextObjectsTest, TextsKeepTheirGlyphsWhenTheFontChangesAndCanBeLaidOutAgain) {
    tools::FntFont other = testing_support::PatternFont(8, 8);
    other.codes[0] = 'A';
    WriteSet("FONTS",
             {{"AB.FNT", *tools::BuildFnt(AbFont())}, {"TINY.FNT", *tools::BuildFnt(other)}});
    // Laid out while AB is the current font; its glyph nodes hold sizes of their own, 10 x 16,
    // which loading TINY must not change.
    StringNode* text = AddUpdatingString("A", 0, 0, 1, 255);
    ASSERT_EQ(LoadFont("TINY"), 1);
    EXPECT_EQ(text->FirstPrim->H, 16);
    EXPECT_EQ(text->FirstPrim->W, 10);
    // The new text is laid out in the font now current, so the glyphs become 8 high. The old glyph
    // goes back first: 1 - 1 + 2 leaves two nodes in use.
    ReplaceStringText(text, "AA", 7, 8, 2, 128);
    EXPECT_EQ(text->Length, 2);
    EXPECT_EQ(text->FirstPrim->H, 8);
    EXPECT_EQ(text->X, 7);
    EXPECT_EQ(text->Alpha, 128);
    EXPECT_EQ(PrimInUse, 2);
}

TEST_F(TextObjectsTest, AStalePageDrawsUntextured) {
    StringNode* text = AddUpdatingString("AB", 0, 0, 1, 255);
    // Spoils the first glyph only: it must fall back to the untextured slot while the second still
    // draws from the font's page.
    text->FirstPrim->Page = 99;
    DrawStrings();
    EXPECT_EQ(Quads(TexturePageCount).size(), 1u);
    EXPECT_EQ(Quads(FontPage).size(), 1u);
}

struct Seen {
    std::vector<int16_t> ys;
};
// The callback gets only its node, so it reaches the log through this global; the test clears it
// before the local log goes away.
Seen* SeenLog = nullptr;
void Note(StringNode* node) {
    SeenLog->ys.push_back(node->Y);
    // Ends the text from inside its own update, after its Y has been noted. The walk must still
    // reach the text that follows it.
    if (node->Y == 1) RemoveString(node);
}

TEST_F(TextObjectsTest, UpdatesRunInCreationOrderAndMayEndTheirOwnText) {
    Seen seen;
    SeenLog = &seen;
    for (int16_t y = 0; y < 3; ++y) AddUpdatingString("A", 0, y, 1, 255)->Update = Note;
    UpdateStrings();
    UpdateStrings();
    // The first pass visits all three in order, including the one that ends itself; the second
    // finds 0 and 2.
    EXPECT_EQ(seen.ys, (std::vector<int16_t>{0, 1, 2, 0, 2}));
    SeenLog = nullptr;
}

// A range ends the texts from first to last in ring order, both included; a reset zeroes and
// relinks every node as the start does, the first node free and the last the head.
TEST_F(TextObjectsTest, RangesEndTheirTextsAndAResetStartsTheRingAgain) {
    std::vector<StringNode*> made;
    for (const char* text : {"A", "AB", "A", "AB", "A"}) {
        made.push_back(AddUpdatingString(text, 0, 0, 1, 255));
    }
    ASSERT_EQ(PrimInUse, 7);
    // Ends texts of 2, 1 and 2 glyphs, so 7 - 5 = 2 nodes stay in use, and the first text is
    // linked straight to the last.
    RemoveStringRange(made[1], made[3]);
    EXPECT_EQ(ActiveStrings, 2);
    EXPECT_EQ(PrimInUse, 2);
    EXPECT_EQ(StringHead->Next, made[0]);
    EXPECT_EQ(made[0]->Next, made[4]);

    ResetStrings();
    EXPECT_EQ(ActiveStrings, 0);
    EXPECT_EQ(StringFree, &StringNodes[0]);
    EXPECT_EQ(StringHead, &StringNodes[MaxStrings - 1]);
    EXPECT_EQ(StringNodes[4].Length, 0) << "zeroed";
    EXPECT_EQ(StringNodes[2].Next, &StringNodes[3]);
    // The links close into a circle: the node before the first is the last, which is also the
    // head.
    EXPECT_EQ(StringNodes[0].Prev, &StringNodes[MaxStrings - 1]);
    // After the reset the first text added takes the first node again, as it does after a fresh
    // start.
    EXPECT_EQ(AddUpdatingString("A", 0, 0, 1, 255), &StringNodes[0]);
}

}  // namespace
