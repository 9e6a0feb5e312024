// The screen picture: loading from the "PICTURES" set, conversion to the display's format, the
// loading pictures and no buffer at all.
#include "platform/screen_picture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/files.h"
#include "host/headless/display_controls.h"
#include "host/host.h"
#include "platform/frame_pacing.h"
#include "platform/graphics.h"
#include "platform/memory_pool.h"
#include "platform/polygon_backend.h"
#include "platform/resource_set.h"
#include "platform/spr_image.h"
#include "tests/support/data_root_pool.h"
#include "tests/support/support.h"
#include "tools/default_pictures.h"
#include "tools/picture_writer.h"
#include "tools/resource_set_writer.h"

namespace {

constexpr uint32_t POOL_KB = 1024;
// Three pairs of lowest bit and width, for red, green and blue: red starts at bit 11 and is 5
// wide, green at bit 5 and 6 wide, blue at bit 0 and 5 wide.
constexpr ScreenFormatFields FORMAT_565 = {11, 5, 5, 6, 0, 5};
constexpr ScreenFormatFields FORMAT_555 = {10, 5, 5, 5, 0, 5};

// A picture whose every pixel differs from its neighbours.
std::vector<uint16_t> Gradient(uint16_t seed) {
    std::vector<uint16_t> pixels(tools::PICTURE_PIXELS);
    for (uint32_t i = 0; i < pixels.size(); ++i) {
        // The value wraps at 16 bits: with seed 3, pixel 2115 gives 65568 - 65536 = 32. Pictures
        // with different seeds differ at every pixel, so one cannot pass for another.
        pixels[i] = static_cast<uint16_t>(i * 31 + seed);
    }
    return pixels;
}

// Works out the expected pixel apart from ConvertPicture. Green loses its lowest bit in the shift
// by 6: 0x1234 has red 2, green 8 after the cut and blue 20, which gives 0x0914.
uint16_t To555(uint16_t p) {
    return static_cast<uint16_t>((p >> 11) << 10 | ((p >> 6) & 31) << 5 | (p & 31));
}

// Returns a copy, so a result can be kept while another picture is loaded. The buffer must exist,
// since its pointer is not checked.
std::vector<uint16_t> PictureInBuffer() {
    std::vector<uint16_t> out(SCREEN_PICTURE_PIXELS);
    const uint8_t* buffer = ScreenPictureBuffer();
    for (uint32_t i = 0; i < SCREEN_PICTURE_PIXELS; ++i) out[i] = GetLE16(buffer + 2 * i);
    return out;
}

class ScreenPictureTest : public testing_support::DataRootPoolTest {
protected:
    void SetUp() override {
        // The pool starts before the picture is created, and TearDown undoes the two in the
        // opposite order.
        StartPool(POOL_KB);
        ScreenFormat = FORMAT_565;
        ASSERT_EQ(CreateScreenPicture(), 1);
        messages.clear();
    }
    void TearDown() override {
        FreeScreenPicture();
        // Tests switch the global format to 5:5:5, so it is put back for whatever runs next.
        ScreenFormat = FORMAT_565;
        StopPool();
    }
    void WritePictures(const std::vector<tools::ResourceEntry>& entries) {
        // Blanks the name of the current set, so that a set opened earlier under the same name
        // does not stand in for the one written here.
        CurrentSet[0] = '\0';
        std::string error;
        ASSERT_TRUE(tools::WriteResourceSet(dir.File("INGAME"), "PICTURES", entries, &error))
            << error;
    }
    static tools::ResourceEntry Entry(const std::string& name, const std::vector<uint16_t>& px) {
        return {name, *tools::BuildPicture(px)};
    }
};

TEST_F(ScreenPictureTest, PixelsConvertToTheDisplaysFormat) {
    const struct {
        uint16_t from;
        ScreenFormatFields format;
        uint16_t to;
    } cases[] = {
        {0xFFFF, FORMAT_565, 0xFFFF},  // white stays white
        {0xFFFF, FORMAT_555, 0x7FFF}, {0x0000, FORMAT_555, 0x0000},
        {0xF800, FORMAT_555, 0x7C00},                                // red
        {0x07E0, FORMAT_555, 0x03E0},                                // green loses its lowest bit
        {0x0020, FORMAT_555, 0x0000}, {0x001F, FORMAT_555, 0x001F},  // blue
        {0x1234, FORMAT_565, 0x1234},
    };
    for (const auto& c : cases) {
        uint8_t pixel[2];
        PutLE16(pixel, c.from);
        // The conversion works in place, on little-endian byte pairs, and its count is in pixels,
        // not bytes.
        ConvertPicture(pixel, 1, c.format);
        EXPECT_EQ(GetLE16(pixel), c.to) << std::hex << c.from;
    }
    // A display with blue on top.
    const ScreenFormatFields bgr = {0, 5, 5, 6, 11, 5};
    uint8_t pixel[2];
    PutLE16(pixel, 0xF801);
    ConvertPicture(pixel, 1, bgr);
    // 0xF801 is red 31, green 0, blue 1. Blue moves up to bit 11 (0x0800) and red down to bit 0
    // (0x001F), together 0x081F.
    EXPECT_EQ(GetLE16(pixel), 0x081F);
    // Only the pixels asked for: the one after them stays as it was.
    uint8_t row[6];
    for (int i = 0; i < 3; ++i) PutLE16(row + 2 * i, 0xFFFF);
    // The count is 2 while the row holds three pixels, so the third must keep its 0xFFFF.
    ConvertPicture(row, 2, FORMAT_555);
    EXPECT_EQ(GetLE16(row + 2), 0x7FFF);
    EXPECT_EQ(GetLE16(row + 4), 0xFFFF);
}

TEST_F(ScreenPictureTest, LoadScreenPictureReadsThePicturesSetOfIngame) {
    const std::vector<uint16_t> title = Gradient(3);
    WritePictures({Entry("LICENSE.SPR", title), Entry("OTHER.SPR", Gradient(9))});
    // Starts from another directory to show that LoadScreenPicture changes to INGAME by itself and
    // leaves it set. The small letters in the name below match the capital ones in the set.
    SetResourceDir("FRONTEND");
    EXPECT_EQ(LoadScreenPicture("license.spr"), 1);
    EXPECT_STREQ(ResourceDir, "INGAME\\");
    EXPECT_EQ(PictureInBuffer(), title);

    ScreenFormat = FORMAT_555;
    EXPECT_EQ(LoadScreenPicture("LICENSE.SPR"), 1);
    const std::vector<uint16_t> shown = PictureInBuffer();
    // Steps of 997 check 309 of the 307200 pixels. As 997 is no multiple of the 640-pixel row, the
    // samples fall in changing columns.
    for (uint32_t i = 0; i < SCREEN_PICTURE_PIXELS; i += 997) {
        ASSERT_EQ(shown[i], To555(title[i])) << "pixel " << i;
    }
}

TEST_F(ScreenPictureTest, AMissingPictureLeavesTheBufferAsItWas) {
    const std::vector<uint16_t> old = Gradient(5);
    WritePictures({Entry("LOADING1.SPR", old)});
    LoadLoadingScreen(1);
    ASSERT_EQ(PictureInBuffer(), old);
    EXPECT_FALSE(Logged("loading screen - NOOOOOO!!"));

    EXPECT_EQ(LoadScreenPicture("loading9.SPR"), 0);
    // LoadLoadingScreen returns nothing, so the debug text is the only sign that picture 7 is not
    // in the set.
    LoadLoadingScreen(7);
    EXPECT_TRUE(Logged("loading screen - NOOOOOO!!"));
    EXPECT_EQ(PictureInBuffer(), old);
}

TEST_F(ScreenPictureTest, ADamagedPictureIsSaidAndLeavesTheBufferAsItWas) {
    const std::vector<uint16_t> old = Gradient(5);
    std::vector<uint8_t> cut = *tools::BuildPicture(Gradient(6));
    // One pixel short: 640 * 480 * 2 = 614400 bytes become 614398.
    cut.resize(cut.size() - 2);
    WritePictures({Entry("LOADING1.SPR", old), {"LOADING2.SPR", cut}});
    ASSERT_EQ(LoadScreenPicture("loading1.SPR"), 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(LoadScreenPicture("loading2.SPR"), 0);
    EXPECT_EQ(LoadScreenPicture("loading3.SPR"), 0) << "missing: a debug text only";
    const std::string said = testing::internal::GetCapturedStderr();
    const std::string message =
        "Picture loading2.SPR in INGAME\\PICTURES cannot be used: it holds 614398 bytes, not the "
        "614400 of a 640 x 480 picture";
    // The exact match also shows that the missing loading3.SPR put nothing on stderr; only the
    // damaged picture is reported there.
    EXPECT_EQ(said, "kestrel: " + message + "\n");
    EXPECT_TRUE(Logged(message));
    EXPECT_EQ(PictureInBuffer(), old);
}

TEST_F(ScreenPictureTest, WithoutABufferThePictureRoutinesDoNothing) {
    WritePictures({Entry("LICENSE.SPR", Gradient(1))});
    FreeScreenPicture();
    EXPECT_EQ(ScreenPictureBuffer(), nullptr);
    // The top of the pool is noted to show that a load refused for want of a buffer leaves no
    // block behind.
    uint8_t* top = Pool.PoolTop;
    EXPECT_EQ(LoadScreenPicture("LICENSE.SPR"), 0);
    LoadLoadingScreen(1);
    CopyScreenPicture();
    ShowScreenPicture();
    EXPECT_EQ(Pool.PoolTop, top);
    EXPECT_EQ(CreateScreenPicture(), 1);
    EXPECT_EQ(LoadScreenPicture("LICENSE.SPR"), 1);
}

TEST_F(ScreenPictureTest, TheDefaultDataHoldsTheTitleAndSevenLoadingPictures) {
    testing_support::CopyDefaultData(dir.path());
    ASSERT_EQ(LoadScreenPicture("license.spr"), 1);
    EXPECT_EQ(PictureInBuffer(), tools::DrawTitlePicture());
    for (int n = 1; n <= 7; ++n) {
        messages.clear();
        LoadLoadingScreen(n);
        EXPECT_FALSE(Logged("loading screen - NOOOOOO!!")) << n;
    }
    // Each loading picture replaces the one before, so only the seventh is left to compare; for
    // the other six the loop checks just that no failure was logged.
    EXPECT_EQ(PictureInBuffer(), tools::DrawLoadingPicture(7));
}

TEST_F(ScreenPictureTest, LoadPictureSpriteTakesAPoolBlock) {
    WritePictures({{"KNOB.SPR", {1, 2, 3, 4, 5}}});
    SetResourceDir("INGAME");
    uint8_t* top = Pool.PoolTop;
    uint8_t* block = LoadPictureSprite("KNOB");
    ASSERT_EQ(block, top);
    EXPECT_EQ(block[4], 5);
    // The five bytes of the sprite take up eight in the pool, because the block size is rounded
    // up.
    EXPECT_EQ(Pool.PoolTop, top + 8);
    EXPECT_EQ(LoadPictureSprite("NONE"), nullptr);
}

// The picture shown through the display device.
class ScreenPictureDeviceTest : public ScreenPictureTest {
protected:
    void TearDown() override {
        // The device goes down before the base class frees the picture and stops the pool.
        CloseGraphics();
        host::ResetDisplay();
        ScreenPictureTest::TearDown();
    }
    // Brings the device up with a 640 x 480 mode of this format and row pitch.
    static void StartDevice(const host::PixelFormat& format, int32_t pitch) {
        host::AdapterDesc adapter = host::DefaultAdapter();
        for (host::DisplayModeInfo& mode : adapter.modes) {
            if (mode.width == 640 && mode.bitsPerPixel == 16) {
                mode.format = format;
                mode.pitch = pitch;
            }
        }
        // The altered adapter must be in place before InitGraphics, which picks up the format and
        // row pitch from it.
        host::ResetDisplay();
        host::SetDisplayAdapters({adapter});
        InitGraphics();
        SetBackgroundColour(0, 0, 255);
        // Two flushes, one for each buffer of the flip chain, so both are blue before a test shows
        // its picture.
        FlushDrawing();
        FlushDrawing();
    }
};

TEST_F(ScreenPictureDeviceTest, ShowScreenPictureFillsBothBuffersOfTheFlipChain) {
    const std::vector<uint16_t> picture = Gradient(11);
    WritePictures({Entry("LICENSE.SPR", picture)});
    std::vector<uint16_t> as555(picture.size());
    for (size_t i = 0; i < picture.size(); ++i) as555[i] = To555(picture[i]);
    const struct {
        const char* name;
        host::PixelFormat format;
        int32_t pitch;
        // A reference, so the picture and its 5:5:5 copy must outlive the table; both are declared
        // above it.
        const std::vector<uint16_t>& shown;
    } cases[] = {
        {"5:6:5", host::Format565(), 1280, picture},
        {"5:5:5", host::Format555(), 1280, as555},
        {"5:6:5 with longer rows", host::Format565(), 1536, picture},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartDevice(c.format, c.pitch);
        ASSERT_EQ(ScreenPitch, c.pitch);
        ASSERT_EQ(LoadScreenPicture("LICENSE.SPR"), 1);
        const uint64_t frames = host::PresentedFrameCount();
        ShowScreenPicture();
        ASSERT_EQ(host::PresentedFrameCount(), frames + 2);
        // RecentFrame(0) is the newest frame and RecentFrame(1) the one before it.
        EXPECT_TRUE(host::RecentFrame(0)->pixels == c.shown);
        EXPECT_TRUE(host::RecentFrame(1)->pixels == c.shown);
        // Both buffers hold it: presenting them again unchanged shows it twice more.
        PresentTwice();
        EXPECT_TRUE(host::RecentFrame(0)->pixels == c.shown);
        EXPECT_TRUE(host::RecentFrame(1)->pixels == c.shown);
        CloseGraphics();
    }
}

TEST_F(ScreenPictureDeviceTest, ABackBufferThatCannotBeLockedIsSkippedAndStillPresented) {
    const std::vector<uint16_t> picture = Gradient(2);
    WritePictures({Entry("LICENSE.SPR", picture)});
    StartDevice(host::Format565(), 1280);
    ASSERT_EQ(LoadScreenPicture("LICENSE.SPR"), 1);
    // The failure hits only the first lock. The first frame therefore still shows the blue from
    // StartDevice, while the second copy goes through and the newest frame holds the picture.
    host::FailDisplayCall(host::DisplayCall::LockSurface, host::DDERR_SURFACEBUSY);
    const uint64_t frames = host::PresentedFrameCount();
    ShowScreenPicture();
    ASSERT_EQ(host::PresentedFrameCount(), frames + 2);
    EXPECT_EQ(host::RecentFrame(1)->Rgb(0, 0), 0x0000FFu) << "the first copy was skipped";
    EXPECT_TRUE(host::RecentFrame(0)->pixels == picture);
}

TEST(ScreenOutcodeTest, CodesEachEdge) {
    // Each edge has its own bit: 1 above, 2 right, 4 below, 8 left. Corners add up, so (-1, 500)
    // gives 8 + 4 = 12. The limits are the last pixels, 639 and 479, so 639.5 is already outside.
    const struct {
        float x, y;
        int32_t code;
    } cases[] = {{0, 0, 0},      {639, 479, 0}, {-0.5f, 10, 8}, {10, -1, 1},
                 {639.5f, 0, 2}, {0, 480, 4},   {-1, 500, 12},  {700, -3, 3}};
    for (const auto& c : cases) EXPECT_EQ(ScreenOutcode(c.x, c.y), c.code) << c.x << "," << c.y;
}

}  // namespace
