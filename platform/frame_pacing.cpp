// Frame words, the ends of a frame, the frame clock and the screen fade.
#include "platform/frame_pacing.h"

#include "host/clock.h"
#include "platform/input_queue.h"
#include "platform/input_tick.h"
#include "platform/polygon_backend.h"
#include "platform/replay.h"
#include "platform/shade_rect.h"

// Ends and paces displayed frames and runs the screen fade over them. UpdateFade moves the fade
// level once per logic step, and the frame ends draw it as a black overlay just before presenting.
// Every present goes through PresentPaced, which shares one time stamp, so mixed kinds of present
// still keep the same spacing.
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
    // With speed 16 from level 0, call 16 clamps to 255 and clears FadeDone, call 17 sets it with
    // a delay of 2, calls 18 and 19 count down, and call 20 zeroes FadeSpeed.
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
    // Summed in 32 bits so that a step below 0 shows as negative instead of wrapping in the
    // unsigned level.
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

namespace {

bool Presented = false;
uint32_t LastPresentMs = 0;

// Waits out the rest of the display frame since the last present, then presents.
void PresentPaced(int32_t mode) {
    // Unsigned subtraction stays right when the millisecond clock wraps. With 10 ms gone, the
    // sleep is 6.
    const uint32_t since = host::TimeMs() - LastPresentMs;
    if (Presented && since < DISPLAY_FRAME_MS) host::SleepMs(DISPLAY_FRAME_MS - since);
    PresentFrame(mode);
    Presented = true;
    LastPresentMs = host::TimeMs();
}

}  // namespace

void DrawFade() {
    if (FadeLevel == 255) return;
    DrawShadeRect(static_cast<int16_t>(FadeLevel), 0, 0, 640, 480, 100);
}

void EndFrame() {
    DrawFade();
    DrawBuffer ^= 1;
    DisplayBuffer ^= 1;
    ++FrameCounter;
    PresentPaced(PRESENT_NORMAL);
}

void PresentOneFrame() {
    PresentPaced(PRESENT_NORMAL);
}

void PresentTwice() {
    PresentPaced(PRESENT_UNCHANGED);
    PresentPaced(PRESENT_UNCHANGED);
}

void PresentUnflushed() {
    PresentPaced(PRESENT_UNCHANGED);
}

void RunFrame(void (*logic)(), void (*perFrame)(), bool (*over)()) {
    RunInputFrames(logic, over);
    if (perFrame != nullptr) perFrame();
}

void StartFrameClock() {
    InitReplayBuffer(ReplayBuffer, ReplayBufferSize);
    TrapVBL();
}

void StartFrameClockNoReplay() {
    StartFrameClock();
    SetReplayMode(REPLAY_OFF, 1);
}

// Here the toggle precedes the overlay, so DrawFade runs with DrawBuffer already flipped, unlike
// in EndFrame.
void EndFrontEndFrame() {
    DrawBuffer ^= 1;
    DisplayBuffer ^= 1;
    ++FrameCounter;
    WaitNextInputSlot();
    DrawFade();
    PresentPaced(PRESENT_NORMAL);
}

void StartFrontEndClock() {
    TrapVBL();
    WaitNextInputSlot();
}

void NoOpFrameHook(int32_t) {}
