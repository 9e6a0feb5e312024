// The download of the work pages to the display device: every page through the swap texture, the
// sprite pages mapped, the message box of each failed step, and images from generated .SPR files
// drawn from the device's pages into a rendered frame.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "host/display.h"
#include "host/files.h"
#include "host/headless/display_controls.h"
#include "host/host.h"
#include "platform/execute_buffer.h"
#include "platform/graphics_device.h"
#include "platform/memory_pool.h"
#include "platform/polygon_backend.h"
#include "platform/resource_set.h"
#include "platform/textures.h"
#include "platform/triangle_emit.h"
#include "tests/support/data_root_pool.h"
#include "tests/support/support.h"
#include "tools/resource_set_writer.h"
#include "tools/spr_writer.h"

namespace {

using ::testing::HasSubstr;
using tools::SprColour;
using tools::SprForm;
using tools::SprImage;

constexpr uint32_t POOL_KB = 1024;
constexpr uint32_t BACKGROUND = 0x0000FF;

// The texels of a device page, read through its surface.
std::vector<uint16_t> DevicePage(uint32_t page) {
    std::vector<uint16_t> texels(256 * 256);
    host::SurfaceDesc desc;
    if (TexturePageSurface[page]->Lock(&desc, host::DDLOCK_WAIT | host::DDLOCK_READONLY) !=
        host::DD_OK) {
        return {};
    }
    std::memcpy(texels.data(), desc.surface, TEXTURE_PAGE_BYTES);
    TexturePageSurface[page]->Unlock(desc.surface);
    return texels;
}

std::vector<uint16_t> WorkPage(int32_t page) {
    std::vector<uint16_t> texels(256 * 256);
    std::memcpy(texels.data(), TexturePages->Pages[page]->Texels, TEXTURE_PAGE_BYTES);
    return texels;
}

class TextureDownloadTest : public testing_support::DataRootPoolTest {
protected:
    void SetUp() override {
        StartPool(POOL_KB);
        work.assign(TEXTURE_MEMORY_SIZE, 0);
        SetTextureMemory(work.data());
        StartDevice(host::DefaultAdapter());
    }
    void TearDown() override {
        CloseGraphics();
        host::ResetDisplay();
        SetTextureMemory(nullptr);
        InitTPages();
        TextureTable = nullptr;
        TextureLoadOpen = 0;
        ColourKeyMode = 1;
        CurrentTexturePage = 0;
        StopPool();
    }
    // The device on this card, then a program's start: pages laid out, loading open.
    void StartDevice(const host::AdapterDesc& adapter) {
        CloseGraphics();
        host::ResetDisplay();
        host::SetDisplayAdapters({adapter});
        InitGraphics();
        PaletteSum = 0;
        InitTPages();
        InitTextureTable();
        TextureLoadOpen = 1;
        SetTextureDir("SPRITES");
        messages.clear();
    }
    void WriteSet(const std::string& set, const std::vector<tools::ResourceEntry>& entries) {
        CurrentSet[0] = '\0';
        std::string error;
        ASSERT_TRUE(tools::WriteResourceSet(dir.path(), set, entries, &error)) << error;
    }
    long Count(const std::string& text) const {
        return std::count(messages.begin(), messages.end(), text);
    }

    std::vector<uint8_t> work;
};

TEST_F(TextureDownloadTest, EveryWorkPageReachesItsDeviceTextureAndSpritesTakeTheirHandles) {
    for (int32_t page = 0; page < TEXTURE_PAGE_COUNT; ++page) {
        TexturePages->Pages[page]->Texels[page][page] = 0x8421;  // each page a little apart
    }
    SpriteCount = 3;
    SpriteTable[0].Page = 0;
    SpriteTable[1].Page = 4;
    SpriteTable[2].Page = 14;
    PageHandle[4] = 9;
    PageHandle[14] = 2;
    host::LoseAllSurfaces();  // the swap surface and the pages are restored as they are used
    DownloadAllTPages();
    for (int32_t page = 0; page < TEXTURE_PAGE_COUNT; ++page) {
        EXPECT_TRUE(DevicePage(static_cast<uint32_t>(page)) == WorkPage(page)) << "page " << page;
        EXPECT_EQ(Count("DownLoading: - " + std::to_string(page)), 1) << page;
    }
    EXPECT_EQ(Count("Texture downloaded"), TEXTURE_PAGE_COUNT);
    EXPECT_EQ(SpriteTable[0].Page, 0);
    EXPECT_EQ(SpriteTable[1].Page, 9);
    EXPECT_EQ(SpriteTable[2].Page, 2);
}

TEST_F(TextureDownloadTest, BeforeThePagesAreLaidOutNothingIsDownloaded) {
    SetTextureMemory(nullptr);
    InitTPages();
    SpriteCount = 1;
    SpriteTable[0].Page = 3;
    PageHandle[3] = 7;
    DownloadAllTPages();
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(SpriteTable[0].Page, 3);
    SpriteCount = 0;
}

// A failed step shows its box with the device's error text; the download goes on.
TEST_F(TextureDownloadTest, EachFailedStepShowsItsBoxAndTheDownloadGoesOn) {
    const struct {
        host::DisplayCall call;
        const char* caption;
        bool copied;  // the first page still reaches its texture
    } cases[] = {
        {host::DisplayCall::LockSurface, "Lock & Load", false},
        {host::DisplayCall::TextureLoad, "loading vid texture", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        StartDevice(host::DefaultAdapter());
        host::FailDisplayCall(c.call, host::DDERR_GENERIC);
        const std::string boxes = testing_support::BoxesShownBy(DownloadAllTPages);
        EXPECT_THAT(boxes, HasSubstr(std::string("\"") + c.caption +
                                     "\": " + DDErrorText(host::DDERR_GENERIC)));
        EXPECT_EQ(DevicePage(0) == WorkPage(0), c.copied);
        for (int32_t page = 1; page < TEXTURE_PAGE_COUNT; ++page) {
            EXPECT_TRUE(DevicePage(static_cast<uint32_t>(page)) == WorkPage(page)) << page;
        }
        EXPECT_EQ(Count("Texture downloaded"), TEXTURE_PAGE_COUNT);
    }
    // An unlock that fails leaves the swap surface locked: the box, then the pages that follow
    // cannot be copied through it.
    StartDevice(host::DefaultAdapter());
    host::FailDisplayCall(host::DisplayCall::UnlockSurface, host::DDERR_GENERIC);
    EXPECT_THAT(testing_support::BoxesShownBy([] {
                    TextureDownload(0, reinterpret_cast<const uint8_t*>(TexturePages->Pages[0]));
                }),
                HasSubstr("\"Unlock load surf\""));
}

TEST_F(TextureDownloadTest, APageTheDeviceDoesNotHaveIsSkipped) {
    const std::vector<uint16_t> before = DevicePage(0);
    TextureDownload(-1, reinterpret_cast<const uint8_t*>(TexturePages->Pages[0]));
    TextureDownload(static_cast<int32_t>(TexturePageCount), nullptr);
    TextureDownload(0, nullptr);
    EXPECT_TRUE(DevicePage(0) == before);
    EXPECT_TRUE(messages.empty());
}

// An image of distinct colours in every 5-bit component; entries 0 and 5 transparent.
SprImage Image(uint16_t width, uint16_t height) {
    SprImage image;
    image.form = SprForm::Colours256;
    image.width = width;
    image.height = height;
    for (uint32_t i = 0; i < 256; ++i) {
        image.palette.push_back(
            SprColour(i * 7 % 32, (i * 3 + 9) % 32, (i * 5 + 20) % 32, i != 0 && i != 5));
    }
    for (uint32_t p = 0; p < uint32_t{width} * height; ++p) {
        image.pixels.push_back(static_cast<uint16_t>(p * 11 % 64));
    }
    return image;
}

// The colour a file colour is drawn with: the texel through a white vertex colour.
uint32_t Drawn(uint16_t colour) {
    const auto expand = [](uint32_t c) { return c * 255 / 31; };
    return expand(colour & 31) << 16 | expand(colour >> 5 & 31) << 8 | expand(colour >> 10 & 31);
}

bool Near(uint32_t a, uint32_t b) {
    for (int shift : {0, 8, 16}) {
        const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        if (d < -8 || d > 8) return false;
    }
    return true;
}

// Draws a page rectangle 1:1 with its top-left corner at (x, y).
void DrawRect(const TextureRect& rect, float x, float y) {
    const float u0 = rect.X / 256.0f, v0 = rect.Y / 256.0f;
    const float u1 = (rect.X + rect.W) / 256.0f, v1 = (rect.Y + rect.H) / 256.0f;
    const float w = rect.W, h = rect.H;
    host::TLVertex a{x, y, 0.5f, 1.0f, 0xFFFFFFFF, 0, u0, v0};
    host::TLVertex b{x + w, y, 0.5f, 1.0f, 0xFFFFFFFF, 0, u1, v0};
    host::TLVertex c{x + w, y + h, 0.5f, 1.0f, 0xFFFFFFFF, 0, u1, v1};
    host::TLVertex d{x, y + h, 0.5f, 1.0f, 0xFFFFFFFF, 0, u0, v1};
    SelectTexturePage(rect.Page);
    DrawQuadScaled(&a, &b, &c, &d);
}

// A texture and a sprite from generated files, drawn from the device's pages after the
// download: every pixel shows its colour, transparent ones the background, in both key modes.
TEST_F(TextureDownloadTest, GeneratedImagesAppearInARenderedFrame) {
    host::AdapterDesc keyed = host::DefaultAdapter();
    keyed.textureFormats = {host::Format555()};
    host::AdapterDesc alpha = host::DefaultAdapter();
    alpha.textureFormats = {host::Format1555()};
    const SprImage texture = Image(24, 10);
    const SprImage sprite = Image(13, 7);
    WriteSet("TEXTURES", {{"FLAG.SPR", *tools::BuildSpr(texture)}});
    WriteSet("SPRITES", {{"CONE.SPR", *tools::BuildSpriteSpr(sprite)}});
    for (const auto& [adapter, keyMode] : {std::pair{keyed, 1u}, std::pair{alpha, 0u}}) {
        SCOPED_TRACE(keyMode);
        StartDevice(adapter);
        ASSERT_EQ(ColourKeyMode, keyMode);
        CurrentSet[0] = '\0';
        const TextureRect rect = *GetTexture("FLAG");
        const int32_t index = LoadSpriteResource("CONE");
        ASSERT_EQ(rect.W, 24);
        ASSERT_EQ(SpriteTable[index].H, 7);
        DownloadAllTPages();
        TextureLoadOpen = 0;

        SetBackgroundColour(0, 0, 255);
        FlushDrawing();
        FlushDrawing();
        DrawRect(rect, 100, 50);
        DrawRect(SpriteTable[index], 300, 200);
        FlushDrawing();
        const host::DisplayFrame* frame = host::RecentFrame();
        ASSERT_NE(frame, nullptr);
        for (const auto& [image, x0, y0] :
             {std::tuple{&texture, 100u, 50u}, std::tuple{&sprite, 300u, 200u}}) {
            int transparent = 0;
            for (uint32_t y = 0; y < image->height; ++y) {
                for (uint32_t x = 0; x < image->width; ++x) {
                    const uint16_t entry = image->pixels[y * image->width + x];
                    const uint16_t colour = image->palette[entry];
                    const bool clear = (colour & 0x8000) == 0;
                    transparent += clear;
                    const uint32_t want = clear ? BACKGROUND : Drawn(colour);
                    const uint32_t got = frame->Rgb(x0 + x, y0 + y);
                    ASSERT_TRUE(Near(got, want))
                        << "pixel " << x << "," << y << " of the image at " << x0 << ": "
                        << std::hex << got << " not " << want;
                }
            }
            EXPECT_GT(transparent, 0);
            EXPECT_EQ(frame->Rgb(x0 + image->width, y0), BACKGROUND);
            EXPECT_EQ(frame->Rgb(x0, y0 + image->height), BACKGROUND);
        }
    }
}

}  // namespace
