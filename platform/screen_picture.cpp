// The screen picture buffer, its loading and conversion, the loading pictures and RandomRange.
#include "platform/screen_picture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/debug.h"
#include "platform/graphics.h"
#include "platform/polygon_backend.h"
#include "platform/resource_set.h"
#include "platform/spr_image.h"

namespace {
// One heap buffer holds the picture that the load, convert and copy routines here share. Until
// CreateScreenPicture has succeeded, loading returns 0 and copying does nothing. LoadScreenPicture
// reads an entry into the buffer and converts it in place, and CopyScreenPicture then needs only a
// plain copy to the locked surface.
uint8_t* ScreenPicture = nullptr;
}  // namespace

int32_t CreateScreenPicture() {
    // A repeated call keeps the buffer and its picture; a new one starts as zeros.
    if (ScreenPicture == nullptr) {
        ScreenPicture = static_cast<uint8_t*>(std::calloc(SCREEN_PICTURE_SIZE, 1));
    }
    return ScreenPicture != nullptr ? 1 : 0;
}

void FreeScreenPicture() {
    std::free(ScreenPicture);
    ScreenPicture = nullptr;
}

uint8_t* ScreenPictureBuffer() {
    return ScreenPicture;
}

uint32_t ScreenPictureSize() {
    return SCREEN_PICTURE_SIZE;
}

void ConvertPicture(uint8_t* pixels, uint32_t count, const ScreenFormatFields& format) {
    // For a 5:5:5 display with shifts 10, 5 and 0, white 0xFFFF has green 63, which drops to 31,
    // and is stored as 0x7FFF.
    const uint32_t greenDrop = format.GreenBits == 5 ? 1 : 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t p = GetLE16(pixels + 2 * i);
        const uint32_t red = p >> 11, green = (p >> 5 & 63) >> greenDrop, blue = p & 31;
        PutLE16(pixels + 2 * i,
                static_cast<uint16_t>(red << format.RedShift | green << format.GreenShift |
                                      blue << format.BlueShift));
    }
}

int32_t LoadScreenPicture(const char* entryName) {
    if (ScreenPicture == nullptr) return 0;
    SetResourceDir("INGAME");
    OpenResourceSet("PICTURES");
    if (!FindResource(entryName)) return 0;  // a missing picture is only a debug text
    // Taken before the read, so that the refusal below can tell a wrong size from a failed read.
    const uint32_t size = ResSize;
    if (ReadResource(RES_SCREEN) == nullptr) {
        char file[128];
        std::snprintf(file, sizeof file, "Picture %.40s in %sPICTURES", entryName, ResourceDir);
        if (size != SCREEN_PICTURE_SIZE) {
            ReportRefusedFile(file, "it holds %u bytes, not the %u of a 640 x 480 picture", size,
                              SCREEN_PICTURE_SIZE);
        } else {
            ReportRefusedFile(file, "it cannot be read from PICTURES.DAT");
        }
        return 0;
    }
    // Must run once for each load: a second pass would take converted pixels for 5:6:5.
    ConvertPicture(ScreenPicture, SCREEN_PICTURE_PIXELS, ScreenFormat);
    return 1;
}

void CopyScreenPicture() {
    if (ScreenPicture == nullptr) return;
    auto* screen = static_cast<uint8_t*>(LockSurfaceForWrite(1));
    if (screen == nullptr) return;
    // Surface rows may lie further apart than the 1280 bytes copied, so each row is placed by the
    // pitch. Clearing its lowest bit keeps rows at even offsets.
    const size_t pitch = static_cast<size_t>(ScreenPitch) & ~size_t{1};
    constexpr size_t ROW_BYTES = SCREEN_PICTURE_WIDTH * 2;
    for (uint32_t y = 0; y < SCREEN_PICTURE_HEIGHT; ++y) {
        std::memcpy(screen + y * pitch, ScreenPicture + y * ROW_BYTES, ROW_BYTES);
    }
    UnlockSurface();
}

void ShowScreenPicture() {
    CopyScreenPicture();
    PresentUnflushed();
    // With one copy alone, the next flip would bring back the other buffer's old picture.
    CopyScreenPicture();
    PresentUnflushed();
}

void LoadLoadingScreen(int32_t number) {
    char name[32];
    std::snprintf(name, sizeof name, "loading%d.SPR", static_cast<int>(number));
    if (LoadScreenPicture(name) == 0) DebugPrint("loading screen - NOOOOOO!!");
}

uint8_t* LoadPictureSprite(const char* name) {
    char entry[64];
    // A name over 59 characters would lose part of its extension here.
    std::snprintf(entry, sizeof entry, "%s.SPR", name);
    return LoadResource("PICTURES", entry, RES_POOL);
}

// The bits add up: (-5, 500) gives 8 + 4 = 12. The edges 0, 639 and 479 count as inside, where the
// code is 0.
int32_t ScreenOutcode(float x, float y) {
    int32_t code = 0;
    if (x < 0.0f) code |= 8;
    if (y < 0.0f) code |= 1;
    if (x > 639.0f) code |= 2;
    if (y > 479.0f) code |= 4;
    return code;
}
