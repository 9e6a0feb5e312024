// The text formatter's conversions and its bound, and the debug text list.
#include "platform/text_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/execute_buffer.h"
#include "platform/fonts.h"
#include "platform/sprites.h"
#include "tests/support/two_d.h"

namespace {

TEST(TextFormatTest, Conversions) {
    EXPECT_STREQ(FormatText("%d:%d", 1, -5), "1:-5");
    EXPECT_STREQ(FormatText("%x %h %x", 255, 0, -1), "FF 0 FFFFFFFF");
    EXPECT_STREQ(FormatText("100%% %q%d", 7), "100% 7") << "an unknown letter takes no argument";
    EXPECT_STREQ(FormatText("%c%c", 0x141, 'b'), "Ab");
    EXPECT_STREQ(FormatText("%s, %s!", "Hello", "lap"), "Hello, lap!");
    EXPECT_STREQ(FormatText("%d %d", INT32_MIN, INT32_MAX), "-2147483648 2147483647");
    EXPECT_STREQ(FormatText("left %"), "left ") << "a percent sign at the end ends the text";
    EXPECT_STREQ(FormatText("%s|", static_cast<const char*>(nullptr)), "|");
    char* first = FormatText("%d", 1);
    EXPECT_EQ(first, TextBuffer) << "one shared buffer";
}

TEST(TextFormatTest, TheResultStopsAt130Characters) {
    const std::string name(300, 'N');
    EXPECT_EQ(std::string(FormatText("%s", name.c_str())), name.substr(0, 130));
    EXPECT_EQ(TextBuffer[130], '\0');
    const std::string almost(128, 'a');
    EXPECT_EQ(std::string(FormatText("%s%d", almost.c_str(), -123456)), almost + "-1");
}

class DebugTextTest : public testing_support::TwoDTest {
protected:
    void SetUp() override {
        StartTwoD();
        tools::FntFont font = testing_support::PatternFont(16, 16);
        WriteSet("FONTS", {{"DEBUG.FNT", *tools::BuildFnt(font)}});
        InitFonts();
        SetRaceShifts();
    }
    void TearDown() override {
        SetStartupShifts();
        StopTwoD();
    }
};

TEST_F(DebugTextTest, EntriesAreDrawnAsTwoTrianglesAGlyphInFontZero) {
    InitDebugText("DEBUG", 32, 4);
    ASSERT_EQ(FontCount, 1);
    AddDebugText(10, 20, "%d", 42);  // "4" is glyph 19, "2" glyph 17
    AddDebugText(0, 0, "%q");        // no character: not recorded
    FlushBuffers();
    DrawDebugTexts();
    const uint32_t page = FontPage;
    ASSERT_EQ(*ExecuteBuffer.VertexCount[page], 12u) << "two glyphs of two triangles";
    const auto* v = reinterpret_cast<const host::TLVertex*>(ExecuteBuffer.VertexBase[page]);
    EXPECT_EQ(v[0].sx, 20.0f) << "positions shifted like text objects";
    EXPECT_EQ(v[0].sy, 40.0f);
    EXPECT_EQ(v[1].sx, 20.0f + FontGlyphWidth[19]);
    EXPECT_EQ(v[2].sy, 56.0f);
    EXPECT_EQ(v[6].sx, 20.0f + FontGlyphWidth[19]) << "the pen moves by the glyph's width";
    EXPECT_FLOAT_EQ(v[0].tu * 256, FontGlyphU[19]);
    EXPECT_FLOAT_EQ(v[0].tv * 256, FontGlyphV[19]);
}

TEST_F(DebugTextTest, TheStoreAndTheListAreBounded) {
    InitDebugText("DEBUG", 16, 2);
    AddDebugText(0, 0, "%s", "0123456789");  // 11 bytes of 16
    AddDebugText(0, 0, "%s", "0123456789");  // does not fit what is left
    AddDebugText(0, 20, "%s", "ABC");        // fits
    AddDebugText(0, 40, "%s", "D");          // the list is full
    FlushBuffers();
    DrawDebugTexts();
    EXPECT_EQ(*ExecuteBuffer.VertexCount[FontPage], 13u * 6);
    ClearDebugTexts();
    AddDebugText(0, 0, "%s", "0123456789");
    FlushBuffers();
    DrawDebugTexts();
    EXPECT_EQ(*ExecuteBuffer.VertexCount[FontPage], 10u * 6);
}

// With room to spare in the store, the list still takes no more entries than it was given.
TEST_F(DebugTextTest, AFullListTakesNoMoreEntriesWhateverRoomTheStoreHas) {
    InitDebugText("DEBUG", 256, 2);
    AddDebugText(0, 0, "%s", "A");
    AddDebugText(0, 20, "%s", "B");
    AddDebugText(0, 40, "%s", "C");
    FlushBuffers();
    DrawDebugTexts();
    EXPECT_EQ(*ExecuteBuffer.VertexCount[FontPage], 2u * 6);
}

// A store of no bytes takes nothing from the pool, so whatever the pool gives next (here the
// debug font's own record, named "DEBUG") lies where the store would be: clearing the list must
// leave it alone.
TEST_F(DebugTextTest, ClearingAStoreOfNoBytesWritesNothing) {
    InitDebugText("DEBUG", 0, 4);
    ASSERT_EQ(FontCount, 1);
    AddDebugText(0, 0, "%s", "A");  // no room: not recorded
    ClearDebugTexts();
    EXPECT_EQ(LoadFont("DEBUG"), 0) << "the font keeps its name";
    EXPECT_EQ(FontCount, 1);
    FlushBuffers();
    DrawDebugTexts();
    EXPECT_EQ(*ExecuteBuffer.VertexCount[FontPage], 0u);
}

}  // namespace
