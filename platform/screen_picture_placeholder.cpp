// Stand-ins for the screen picture until pictures exist: a buffer, no drawing.
#include <cstdlib>

#include "platform/screen_picture.h"

uint32_t DisplayBuffer = 1;
uint32_t DrawBuffer = 0;
uint32_t FrameCounter = 0;

namespace {
uint8_t* ScreenPicture = nullptr;
constexpr uint32_t SCREEN_PICTURE_SIZE = 640 * 480 * 2;
}  // namespace

int32_t CreateScreenPicture() {
    ScreenPicture = static_cast<uint8_t*>(std::calloc(SCREEN_PICTURE_SIZE, 1));
    return ScreenPicture ? 1 : 0;
}
void FreeScreenPicture() {
    std::free(ScreenPicture);
    ScreenPicture = nullptr;
}
int32_t LoadScreenPicture(const char*) { return 0; }
void ShowScreenPicture() {}
void CopyScreenPicture() {}
void PresentTwice() {}
void LoadLoadingScreen(int32_t) {}
int16_t RandomRange(int16_t low, int16_t high) {
    return static_cast<int16_t>(low + std::rand() % (high - low + 1));
}
uint8_t* ScreenPictureBuffer() { return ScreenPicture; }
uint32_t ScreenPictureSize() { return SCREEN_PICTURE_SIZE; }
