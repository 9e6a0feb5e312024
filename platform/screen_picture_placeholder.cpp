// Stand-ins for the picture routines that need the display device, until it exists: no drawing.
#include "platform/frame_pacing.h"
#include "platform/screen_picture.h"

void CopyScreenPicture() {}
void ShowScreenPicture() {}
void PresentTwice() {}
