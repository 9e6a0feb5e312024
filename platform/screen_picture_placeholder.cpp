// Stand-ins for the frame ends and picture routines that need the display device, until it
// exists: the frame words move, nothing is drawn or presented.
#include "platform/frame_pacing.h"
#include "platform/screen_picture.h"
#include "platform/shade_rect.h"

void CopyScreenPicture() {}
void ShowScreenPicture() {}
void PresentTwice() {}
void PresentOneFrame() {}
void DrawFade() {}
void DrawShadeRect(int16_t, int16_t, int16_t, int16_t, int16_t, int16_t) {}

void EndFrame() {
    DrawFade();
    DrawBuffer ^= 1;
    DisplayBuffer ^= 1;
    ++FrameCounter;
}
