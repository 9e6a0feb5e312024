// Frame words and the screen fade.
#include "platform/frame_pacing.h"

uint16_t DrawBuffer = 0;
uint16_t DisplayBuffer = 1;
uint16_t FrameCounter = 0;
int16_t FrameStep = 2;

uint16_t FadeLevel = 255;
int16_t FadeSpeed = 0;
uint16_t FadeDelay = 0;
uint16_t FadeDone = 0;

void FadeIn(int16_t speed) {
    FadeSpeed = speed;
    FadeLevel = 0;
    FadeDelay = 0;
}

void FadeOut(int16_t speed) {
    FadeSpeed = static_cast<int16_t>(-speed);
    FadeDelay = 0;
}

void UpdateFade() {
    if (FadeDelay != 0) {
        --FadeDelay;
        return;
    }
    if (FadeSpeed == 0) return;
    if ((FadeLevel == 255 && FadeSpeed > 0) || (FadeLevel == 0 && FadeSpeed < 0)) {
        // The end level is held for two more steps before the fade is over.
        if (FadeDone == 1) {
            FadeSpeed = 0;
        } else {
            FadeDone = 1;
            FadeDelay = 2;
        }
        return;
    }
    int32_t level = FadeLevel + FadeSpeed;
    if (FadeSpeed > 0 && level > 255) {
        level = 255;
        FadeDone = 0;
    } else if (FadeSpeed < 0 && level < 0) {
        level = 0;
        FadeDone = 0;
    }
    FadeLevel = static_cast<uint16_t>(level);
}

void NoOpFrameHook(int32_t) {}
