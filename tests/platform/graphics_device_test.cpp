// The display device's start-up against different adapters, its fatal conditions, the start-up
// render state and the filter setting byte for byte, the screen format and the error texts.
#include "platform/graphics_device.h"
#include "host/headless/display_controls.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/execute_buffer.h"
#include "platform/polygon_backend.h"
#include "platform/triangle_emit.h"
#include "tests/support/support.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Runs the display device's start-up against simulated adapters and compares the resulting
// globals, surface descriptions, message boxes and instruction bytes with fixed expectations.
// Device state is global, so the fixture resets the simulated display around each test and closes
// graphics before the final reset. Tests that loop over adapters repeat that cycle themselves:
// reset, install the adapter, start up, check, close. Injected failures and the stream observer
// have to be in place before the call they are meant to catch. Fatal conditions run in a child
// process, which leaves this process's device globals alone.
class GraphicsDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // In this style the death test's child process starts the test binary afresh and runs the
        // test from its beginning, instead of carrying on from a fork. SetUp and any failure armed
        // in the test body are therefore repeated in the child.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        host::ResetDisplay();
    }
    void TearDown() override {
        // Also runs after tests that have already closed the device, and after death tests where
        // this process never opened one, so CloseGraphics has to accept both. It precedes the
        // reset so that the device is let go while its display still stands.
        CloseGraphics();
        host::ResetDisplay();
    }
};

host::AdapterDesc Adapter() {
    return host::DefaultAdapter();
}

// Every instruction stream the card executes, in order.
std::vector<std::vector<uint8_t>> Streams;
// Copies the bytes, so that a test can compare them after the call that produced them has
// returned. Streams outlives each test and the fixture does not empty it; a test clears it before
// installing this observer, or index 0 could hold an older stream.
void KeepStream(const uint8_t* instructions, uint32_t length, void*) {
    Streams.emplace_back(instructions, instructions + length);
}

// The bytes of a STATERENDER instruction with these states followed by EXIT.
std::vector<uint8_t> StateBlock(const std::vector<std::pair<uint32_t, uint32_t>>& states) {
    // The header is the opcode, the size of one entry (two 32-bit words, 8 bytes) and a 16-bit
    // entry count, low byte first. Only the low count byte is filled in, so a block can describe
    // at most 255 states.
    std::vector<uint8_t> bytes = {8, 8, uint8_t(states.size()), 0};
    auto put32 = [&bytes](uint32_t v) {
        // Low byte first: the value 120 becomes 78 00 00 00 in hex.
        for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(v >> (8 * i)));
    };
    for (const auto& [state, value] : states) {
        put32(state);
        put32(value);
    }
    // EXIT carries no entries, hence a size and count of zero after its opcode 11.
    bytes.insert(bytes.end(), {11, 0, 0, 0});
    return bytes;
}

TEST_F(GraphicsDeviceTest, DefaultAdapterBringsTheDeviceUp) {
    InitGraphics();
    ASSERT_NE(D3DDevice, nullptr);
    EXPECT_EQ(HardwareDriverChosen, 1u);
    EXPECT_EQ(TexturePageCount, 20u);  // room for 32, never more than 20
    EXPECT_EQ(TextureFormatKind, 1);   // 1-5-5-5 replaces the 5-5-5 listed before it
    EXPECT_EQ(ColourKeyMode, 0u);
    EXPECT_EQ(AlphaBlendSupported, 1u);
    EXPECT_EQ(AlphaTestSupported, 1u);
    EXPECT_NE(SwapTexture, nullptr);
    EXPECT_NE(SwapTextureHandle, 0u);
    // 640 pixels of 2 bytes each, with no padding at the end of a row.
    EXPECT_EQ(ScreenPitch, 1280);
    EXPECT_EQ(ViewportWidth, 640);
    EXPECT_EQ(ViewportHeight, 480);
    EXPECT_EQ(ClipRect.x1, 640.0f);
    EXPECT_EQ(ClipRect.y1, 480.0f);
    // With the full 20 pages no buffer is left out. PageCounts covers the smaller adapters, where
    // the tail of the array stays null.
    for (uint32_t n = 0; n < EXECUTE_BUFFER_COUNT; ++n) {
        EXPECT_NE(ExecuteBuffer.VertexWrite[n], nullptr) << n;
    }
    host::SurfaceDesc desc;
    ASSERT_EQ(TexturePageSurface[0]->GetSurfaceDesc(&desc), host::DD_OK);
    EXPECT_EQ(desc.pixelFormat, host::Format1555());
    EXPECT_TRUE(desc.caps & host::DDSCAPS_VIDEOMEMORY);
    ASSERT_EQ(SwapSurface->GetSurfaceDesc(&desc), host::DD_OK);
    EXPECT_TRUE(desc.caps & host::DDSCAPS_SYSTEMMEMORY);

    // Released completely: a second start-up finds all the texture memory again.
    CloseGraphics();
    EXPECT_EQ(D3DDevice, nullptr);
    EXPECT_EQ(ExecuteBuffer.VertexWrite[0], nullptr);
    InitGraphics();
    EXPECT_EQ(TexturePageCount, 20u);
}

TEST_F(GraphicsDeviceTest, DriverChoice) {
    host::AdapterDesc no3D = Adapter(), noTextures = Adapter(), noZ = Adapter(), good = Adapter();
    no3D.has3D = false;
    noTextures.textureSurfaces = false;
    noZ.zBufferSurfaces = false;
    // 17 lies between the smallest accepted count and the cap of 20, so it comes through
    // unchanged, while a wrongly chosen default adapter would give 20.
    good.texturePages = 17;  // tells the chosen adapter apart
    host::AdapterDesc closed = Adapter(), unreadable = Adapter();
    closed.opens = false;
    unreadable.capsReadable = false;
    // The unsuitable adapters come first in each list, so start-up has to pass over them and keep
    // looking; stopping at the first entry would miss the 17 pages.
    const std::vector<std::vector<host::AdapterDesc>> machines = {
        {no3D, good}, {noTextures, noZ, good}, {closed, good}, {unreadable, good}};
    for (const auto& adapters : machines) {
        host::ResetDisplay();
        host::SetDisplayAdapters(adapters);
        const std::string boxes = testing_support::BoxesShownBy([] { InitGraphics(); });
        EXPECT_EQ(TexturePageCount, 17u) << adapters.size();
        // Only the last machine begins with an adapter whose capabilities cannot be read. That
        // failure is reported in a box, yet the search still goes on to the next adapter.
        if (!adapters[0].capsReadable) {
            EXPECT_THAT(boxes, HasSubstr("Enum GetCaps"));
        }
        CloseGraphics();
    }
}

// The rule behind the table: the first 1-5-5-5 wins at once (kind 1), a 5-5-5 is kept only in case
// none turns up (kind 0), and other layouts are skipped. Colour key mode stays 0 only when the
// chosen format is 1-5-5-5 and the adapter also has alpha test.
TEST_F(GraphicsDeviceTest, TextureFormatChoice) {
    // Five bits for each colour as in the usual 5-5-5, but with the first and third masks
    // exchanged. A match must therefore rest on how many bits each mask has, not on where they
    // lie.
    const host::PixelFormat bgr555 = {host::PF_RGB, 16, 0x001F, 0x03E0, 0x7C00, 0};
    struct Case {
        const char* name;
        std::vector<host::PixelFormat> formats;
        bool alphaTest;
        int32_t kind;
        uint32_t keyMode;
        host::PixelFormat chosen;
    };
    const Case cases[] = {
        {"5-5-5 before 1-5-5-5",
         {host::Format555(), host::Format1555()},
         true,
         1,
         0,
         host::Format1555()},
        {"1-5-5-5 before 5-5-5 ends the search",
         {host::Format1555(), host::Format555()},
         true,
         1,
         0,
         host::Format1555()},
        {"5-5-5 only",
         {host::Format565(), host::Format555(), host::Format4444()},
         true,
         0,
         1,
         host::Format555()},
        {"no alpha test: colour key all the same",
         {host::Format1555()},
         false,
         1,
         1,
         host::Format1555()},
        {"mask positions do not matter", {host::Format565(), bgr555}, true, 0, 1, bgr555},
    };
    for (const Case& test : cases) {
        host::ResetDisplay();
        host::AdapterDesc adapter = Adapter();
        adapter.textureFormats = test.formats;
        adapter.alphaTest = test.alphaTest;
        host::SetDisplayAdapters({adapter});
        InitGraphics();
        EXPECT_EQ(TextureFormatKind, test.kind) << test.name;
        EXPECT_EQ(ColourKeyMode, test.keyMode) << test.name;
        host::SurfaceDesc desc;
        ASSERT_EQ(TexturePageSurface[0]->GetSurfaceDesc(&desc), host::DD_OK);
        EXPECT_EQ(desc.pixelFormat, test.chosen) << test.name;
        // The swap surface must have the same format as the pages, whichever one was chosen.
        ASSERT_EQ(SwapSurface->GetSurfaceDesc(&desc), host::DD_OK);
        EXPECT_EQ(desc.pixelFormat, test.chosen) << test.name;
        CloseGraphics();
    }
}

TEST_F(GraphicsDeviceTest, PagesColourKeyedInColourKeyMode) {
    host::AdapterDesc adapter = Adapter();
    adapter.alphaTest = false;
    host::SetDisplayAdapters({adapter});
    InitGraphics();
    // The default adapter offers 1-5-5-5, so it is the lack of alpha test alone that forces colour
    // key mode here.
    ASSERT_EQ(ColourKeyMode, 1u);
    // A page of key texels draws nothing; one texel off the key draws.
    host::SurfaceDesc desc;
    ASSERT_EQ(TexturePageSurface[0]->Lock(&desc, host::DDLOCK_WAIT), host::DD_OK);
    auto* texels = static_cast<uint16_t*>(desc.surface);
    // Only the left half of the top row gets the key 0x7C1F; every other texel differs from it in
    // the lowest bit. The flat index relies on rows of 256 texels with no padding between them.
    for (int i = 0; i < 256 * 256; ++i) texels[i] = i < 128 ? 0x7C1F : 0x7C1E;
    ASSERT_EQ(TexturePageSurface[0]->Unlock(desc.surface), host::DD_OK);
    // 256 pixels wide for u from 0 to 1 and 2 pixels high for v from 0 to 2/256, so one texel
    // covers one pixel and the screen x equals the texel's column.
    host::TLVertex v[4] = {{0, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0, 0},
                           {256, 0, 0.5f, 1, 0xFFFFFFFF, 0, 1, 0},
                           {256, 2, 0.5f, 1, 0xFFFFFFFF, 0, 1, 2 / 256.0f},
                           {0, 2, 0.5f, 1, 0xFFFFFFFF, 0, 0, 2 / 256.0f}};
    // EmitQuad takes no page argument and draws with the page selected last, so the selection has
    // to come first.
    SelectTexturePage(0);
    EmitQuad(&v[0], &v[1], &v[2], &v[3]);
    PresentFrame(PRESENT_NORMAL);
    const host::DisplayFrame* frame = host::RecentFrame(0);
    ASSERT_NE(frame, nullptr);
    // Column 10 is below 128 and so holds the key, leaving the black background visible; column
    // 200 lies in the drawn half.
    EXPECT_EQ(frame->Rgb(10, 0), 0u);
    EXPECT_NE(frame->Rgb(200, 0), 0u);
}

TEST_F(GraphicsDeviceTest, PageCounts) {
    struct Case {
        uint32_t room, pages;
    };
    // 15 is the smallest count that starts; 14 is among the fatal conditions below. From there the
    // count follows the room up to 20, so room for 64 still gives 20.
    for (const Case& test : {Case{15, 15}, Case{16, 16}, Case{20, 20}, Case{64, 20}}) {
        host::ResetDisplay();
        host::AdapterDesc adapter = Adapter();
        adapter.texturePages = test.room;
        host::SetDisplayAdapters({adapter});
        InitGraphics();
        EXPECT_EQ(TexturePageCount, test.pages) << test.room;
        // Page buffers, then the untextured and the solid page; nothing beyond.
        for (uint32_t n = 0; n < EXECUTE_BUFFER_COUNT; ++n) {
            // With 15 pages, buffers 0 to 16 exist and those from 17 on are null.
            EXPECT_EQ(ExecuteBuffer.Buffer[n] != nullptr, n < test.pages + 2) << n;
        }
        CloseGraphics();
    }
}

TEST_F(GraphicsDeviceTest, FatalConditionsEndTheProgram) {
    struct Case {
        const char* text;
        std::function<void(host::AdapterDesc&)> make;
    };
    const std::vector<Case> cases = {
        {"Sorry, you don't have sufficient 3D Hardware to run this game.",
         [](host::AdapterDesc& a) { a.has3D = false; }},
        {"Your 3D card doesn't support the required screen mode",
         [](host::AdapterDesc& a) {
             a.modes.resize(1);  // 640 x 480 in 8 bits only
         }},
        {"Your Direct3D Driver Doesn't support the required texture mode",
         [](host::AdapterDesc& a) {
             // Neither format has five bits in each colour, so the search ends with nothing
             // usable.
             a.textureFormats = {host::Format565(), host::Format4444()};
         }},
        {"This game requires a 3D Card with 4Mb of texture memory.",
         [](host::AdapterDesc& a) { a.texturePages = 14; }},
    };
    for (const Case& test : cases) {
        host::ResetDisplay();
        host::AdapterDesc adapter = Adapter();
        test.make(adapter);
        host::SetDisplayAdapters({adapter});
        // Start-up happens in the child, and the texts are matched against what it writes to
        // stderr. No device opens in this process, so the loop has no CloseGraphics.
        EXPECT_EXIT(InitGraphics(), testing::ExitedWithCode(FATAL_D3D_EXIT_STATUS),
                    testing::AllOf(HasSubstr("Fatal D3D Error"), HasSubstr(test.text)))
            << test.text;
    }
}

TEST_F(GraphicsDeviceTest, FailedStepsShowTheirBoxAndGoOn) {
    host::FailDisplayCall(host::DisplayCall::SetCooperativeLevel, host::DDERR_NOEXCLUSIVEMODE);
    host::FailDisplayCall(host::DisplayCall::CreateMaterial, host::DDERR_OUTOFMEMORY);
    host::FailDisplayCall(host::DisplayCall::TextureGetHandle, host::DDERR_GENERIC);
    const std::string boxes = testing_support::BoxesShownBy([] { InitGraphics(); });
    EXPECT_THAT(boxes, HasSubstr("On set Coop"));
    // The box must carry the error's own text as well as the name of the step that failed.
    EXPECT_THAT(boxes, HasSubstr(DDErrorText(host::DDERR_NOEXCLUSIVEMODE)));
    EXPECT_THAT(boxes, HasSubstr("create material"));
    EXPECT_THAT(boxes, HasSubstr("Get Texture Handle"));
    EXPECT_EQ(TexturePageCount, 20u);  // the page without a handle still counts
    EXPECT_EQ(TexturePageHandle[0], 0u);
    // Nothing is compared after these last two calls; the test asks only that both return although
    // the material was never created.
    SetBackgroundColour(10, 20, 30);  // without a material: nothing to set
    PresentFrame(PRESENT_NORMAL);
}

TEST_F(GraphicsDeviceTest, TheStartUpStateRunsInASceneOfItsOwn) {
    // The first scene of all is the start-up state's, and it ends before the first frame's.
    host::FailDisplayCall(host::DisplayCall::BeginScene, host::DDERR_GENERIC);
    host::FailDisplayCall(host::DisplayCall::EndScene, host::DDERR_GENERIC);
    const std::string boxes = testing_support::BoxesShownBy([] { InitGraphics(); });
    EXPECT_THAT(boxes, HasSubstr("setenv begin scene"));
    EXPECT_THAT(boxes, HasSubstr("setenv end scene"));
    // If the frame's scene had been opened first, it would have met the armed failure and shown
    // this text instead.
    EXPECT_THAT(boxes, Not(HasSubstr("execute buffs begin scene")));
}

TEST_F(GraphicsDeviceTest, MissingDeviceEndsTheProgram) {
    // Unlike the failed steps above, this one is not survivable: its own box appears first, then
    // the fatal message and the exit.
    host::FailDisplayCall(host::DisplayCall::QueryDevice, host::DDERR_INVALIDCAPS);
    EXPECT_EXIT(InitGraphics(), testing::ExitedWithCode(FATAL_D3D_EXIT_STATUS),
                testing::AllOf(HasSubstr("On Create D3D Device"), HasSubstr("Fatal D3D Error")));
}

TEST_F(GraphicsDeviceTest, StartUpRenderStateBytes) {
    struct Case {
        bool blend;
        uint32_t blendEnable, srcBlend;
    };
    // Alpha blending changes two states only, the enable flag and the source factor; the
    // destination factor is 6 either way.
    for (const Case& test : {Case{true, 1, 2}, Case{false, 0, 5}}) {
        host::ResetDisplay();
        host::AdapterDesc adapter = Adapter();
        adapter.alphaBlend = test.blend;
        host::SetDisplayAdapters({adapter});
        Streams.clear();
        // Installed before InitGraphics, because the start-up state is the first stream the card
        // runs and would otherwise go unrecorded.
        host::SetExecuteObserver(KeepStream, nullptr);
        InitGraphics();
        ASSERT_FALSE(Streams.empty());
        // The comparison is byte for byte, so the order of the states is part of the expectation
        // and not just their values.
        const std::vector<uint8_t> expected = StateBlock({
            {host::RS_ALPHAREF, 120},
            {host::RS_ALPHAFUNC, 7},
            {host::RS_ALPHATESTENABLE, 0},
            {host::RS_ANTIALIAS, 0},
            {host::RS_CULLMODE, 1},
            {host::RS_TEXTUREPERSPECTIVE, 1},
            {host::RS_TEXTUREMAPBLEND, 2},
            {host::RS_ZENABLE, 1},
            {host::RS_ZWRITEENABLE, 1},
            {host::RS_ZFUNC, 2},
            {host::RS_DITHERENABLE, 1},
            {host::RS_BLENDENABLE, test.blendEnable},
            {host::RS_SRCBLEND, test.srcBlend},
            {host::RS_DESTBLEND, 6},
            {host::RS_SPECULARENABLE, 0},
            {host::RS_FOGENABLE, 0},
            {host::RS_FILLMODE, 3},
            {host::RS_SHADEMODE, 2},
            {host::RS_TEXTUREMAG, 1},
            {host::RS_TEXTUREMIN, 1},
            {64, 1},
        });
        // 4 bytes of header, 21 states of 8 bytes and 4 bytes of EXIT make 176. This checks the
        // expectation itself, before it is held against the stream.
        ASSERT_EQ(expected.size(), 176u);
        EXPECT_EQ(Streams[0], expected);
        EXPECT_EQ(host::GetDisplayCounters().executes, 1u);  // nothing else ran
        CloseGraphics();
    }
}

TEST_F(GraphicsDeviceTest, TextureFilterBytes) {
    InitGraphics();
    // Clearing after start-up makes index 0 the first filter change.
    Streams.clear();
    host::SetExecuteObserver(KeepStream, nullptr);
    SetTextureFilter(1);
    SetTextureFilter(0);
    ASSERT_EQ(Streams.size(), 2u);
    // Switching the filter on alters only magnification, from 1 to 2; minification is sent as 1
    // both times.
    EXPECT_EQ(Streams[0], StateBlock({{host::RS_TEXTUREMAG, 2}, {host::RS_TEXTUREMIN, 1}}));
    EXPECT_EQ(Streams[1], StateBlock({{host::RS_TEXTUREMAG, 1}, {host::RS_TEXTUREMIN, 1}}));
    EXPECT_EQ(Streams[0].size(), 24u);
}

// The filter change runs inside whatever scene is open: it neither begins nor ends one.
TEST_F(GraphicsDeviceTest, TheTextureFilterRunsInTheOpenScene) {
    InitGraphics();
    Streams.clear();
    host::SetExecuteObserver(KeepStream, nullptr);
    // With failures armed for both scene calls, a filter change that began or ended a scene would
    // show up as a box, so the empty text below is the proof that neither did.
    host::FailDisplayCall(host::DisplayCall::BeginScene, host::DDERR_GENERIC, 2);
    host::FailDisplayCall(host::DisplayCall::EndScene, host::DDERR_GENERIC, 2);
    const std::string boxes = testing_support::BoxesShownBy([] {
        SetTextureFilter(1);
        SetTextureFilter(0);
    });
    EXPECT_EQ(boxes, "");
    EXPECT_EQ(Streams.size(), 2u);
}

TEST_F(GraphicsDeviceTest, ScreenFormatFromTheDisplayMode) {
    struct Case {
        host::PixelFormat format;
        int32_t pitch;
        ScreenFormatFields expected;
    };
    // The second pitch, 1536, is more than the 1280 bytes that 640 pixels need, so it can only
    // come from the mode and not from a calculation on the width. In 5-6-5 red starts at bit 11,
    // above 5 blue and 6 green bits; in 5-5-5 it starts at bit 10.
    const Case cases[] = {
        {host::Format565(), 1280, {11, 5, 5, 6, 0, 5}},
        {host::Format555(), 1536, {10, 5, 5, 5, 0, 5}},
    };
    for (const Case& test : cases) {
        host::ResetDisplay();
        host::AdapterDesc adapter = Adapter();
        host::DisplayModeInfo mode;
        mode.format = test.format;
        mode.pitch = test.pitch;
        // The list is replaced, not extended, so start-up cannot settle on one of the default
        // modes. Fields of the mode not set here keep their defaults.
        adapter.modes = {mode};
        host::SetDisplayAdapters({adapter});
        InitGraphics();
        EXPECT_EQ(ScreenPitch, test.pitch);
        EXPECT_EQ(ScreenFormat.RedShift, test.expected.RedShift);
        EXPECT_EQ(ScreenFormat.RedBits, test.expected.RedBits);
        EXPECT_EQ(ScreenFormat.GreenShift, test.expected.GreenShift);
        EXPECT_EQ(ScreenFormat.GreenBits, test.expected.GreenBits);
        EXPECT_EQ(ScreenFormat.BlueShift, test.expected.BlueShift);
        EXPECT_EQ(ScreenFormat.BlueBits, test.expected.BlueBits);
        CloseGraphics();
    }
}

TEST_F(GraphicsDeviceTest, BackgroundColourFillsEachFrame) {
    InitGraphics();
    // Components run from 0 to 255, not from 0 to 1, so full red and blue come back as FF in their
    // bytes.
    SetBackgroundColour(255.0f, 0.0f, 255.0f);
    PresentFrame(PRESENT_NORMAL);  // clears the new back buffer in the colour ...
    PresentFrame(PRESENT_NORMAL);  // ... which this frame shows
    EXPECT_EQ(host::RecentFrame(0)->Rgb(320, 240), 0xFF00FFu);
}

TEST(DDErrorText, KnownAndUnknownCodes) {
    EXPECT_STREQ(DDErrorText(host::DD_OK), "No error.\n");
    EXPECT_STREQ(DDErrorText(host::DDERR_INVALIDPARAMS),
                 "One or more of the parameters passed to the function are incorrect.\n");
    EXPECT_STREQ(DDErrorText(host::DDERR_SURFACELOST),
                 "Access to this surface is being refused because the surface memory is gone. The "
                 "DirectDrawSurface object representing this surface should have Restore called "
                 "on it.\n");
    EXPECT_STREQ(DDErrorText(host::DDERR_OUTOFVIDEOMEMORY), DDErrorText(host::DDERR_OUTOFMEMORY));
    EXPECT_STREQ(DDErrorText(host::D3DERR_EXECUTE_LOCKED), "D3DERR_EXECUTE_LOCKED\n");
    EXPECT_STREQ(DDErrorText(host::D3DERR_TEXTURE_LOCKED), "D3DERR_TEXTURELOCKED\n");
    EXPECT_STREQ(DDErrorText(host::E_ABORT), "Unrecognized error value (80004004).\n");
    // Unknown codes are printed as eight hex digits, padded with zeros on the left.
    EXPECT_STREQ(DDErrorText(0x1234), "Unrecognized error value (00001234).\n");

    // Every code of the mapping has a text of its own.
    std::vector<uint32_t> facility = {
        5,   10,  20,  40,  55,  90,  95,  100, 110, 120, 130, 145, 150, 160, 170, 180,
        205, 210, 212, 215, 220, 225, 230, 240, 250, 255, 260, 280, 290, 310, 316, 317,
        320, 330, 335, 340, 350, 360, 380, 382, 384, 387, 400, 410, 420, 430, 440, 450,
        460, 470, 480, 490, 510, 520, 537, 540, 700, 701, 727, 728, 734, 750};
    for (uint32_t n = 560; n <= 589; ++n) facility.push_back(n);
    for (uint32_t n : {710, 711, 712, 713, 714, 715, 716, 717, 720, 721,
                       722, 723, 724, 725, 730, 731, 732, 740, 741, 742}) {
        facility.push_back(n);
    }
    // 62 listed codes, 30 from the range 560 to 589 and 20 from the last list make 112, and the 5
    // others bring it to 117. The check catches a code dropped from or added to these lists by
    // accident.
    ASSERT_EQ(facility.size() + 5, 117u);  // with DD_OK and the four common codes
    for (uint32_t n : facility) {
        const std::string text = DDErrorText(host::DisplayError(n));
        EXPECT_THAT(text, ::testing::Not(HasSubstr("Unrecognized"))) << n;
        EXPECT_EQ(text.back(), '\n') << n;
    }
    // 726 is a gap between the known 725 and 727, so the mapping must not treat that stretch as
    // one unbroken range.
    EXPECT_THAT(DDErrorText(host::DisplayError(726)), HasSubstr("Unrecognized"));
}

}  // namespace
