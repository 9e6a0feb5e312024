// The race's waits on the other machine of a linked game: the wait page over the moving backdrop
// and the page of a link gone quiet, from which START gives the link up.
#include "game/pages/link_waits.h"

#include <mutex>

#include "game/display/race_display.h"
#include "game/display/race_texts.h"
#include "game/pages/in_race_pages.h"
#include "host/window.h"
#include "platform/control_words.h"
#include "platform/debug.h"
#include "platform/frame_pacing.h"
#include "platform/input_queue.h"
#include "platform/input_tick.h"
#include "platform/link.h"
#include "platform/pad_packet.h"
#include "platform/prim_buffers.h"
#include "platform/shade_rect.h"
#include "platform/sprites.h"
#include "platform/text_objects.h"

namespace {

constexpr int16_t PAGE_FADE = 16;
constexpr int16_t DEAD_SHADE_LEVEL = 16;
constexpr int16_t DEAD_SHADE_DEPTH = 14;

// The window's messages before a frame of a wait; false once the program is quitting. While the
// window has lost the focus the wait sleeps instead of drawing.
bool WaitMessages() {
    while (host::PumpMessage()) {
    }
    if (Quit.load() == 1) return false;
    if (AppActive.load() == 0) {
        host::WaitMessage(100);
        return false;
    }
    return true;
}

uint16_t LocalPressed() {
    const uint16_t a = static_cast<uint16_t>(~LocalPads[0].Load().Buttons);
    const uint16_t b = static_cast<uint16_t>(~LocalPads[1].Load().Buttons);
    return static_cast<uint16_t>(a | b);
}

// The player gives the link up: the race goes on, this machine alone. The START that gave it up
// is not a press that pauses the race as well.
void GiveLinkUp() {
    LinkAborted = 1;
    ResetInputQueue();
    LinkErrors = 0;
    const uint16_t me = MachineNumber.load() & 1;
    PauseButtons[me] = static_cast<uint16_t>(PauseButtons[me] & ~PAD_START);
    PausePrevButtons[me] = static_cast<uint16_t>(PausePrevButtons[me] & ~PAD_START);
    FadeIn(PAGE_FADE);
    DebugPrint("Link given up: racing alone");
}

void WhiteCentred(int32_t font, const char* text, int32_t y) {
    AddPageText(font, text, 160, y, PAGE_WHITE, PAGE_WHITE, PAGE_WHITE, TEXT_CENTRE);
}

// Steps 4 to 6 of the dead-link page.
void DeadLinkPage() {
    WhiteCentred(TimingFont, "WAITING FOR OTHER PLAYER!", 100);
    WhiteCentred(MainFont, "PUSH START TO ABORT LINK", 145);
    DrawShadeRect(DEAD_SHADE_LEVEL, 0, 0, 640, 480, DEAD_SHADE_DEPTH);
    UpdateSprites();
    UpdateStrings();
    UpdateFade();
    DrawSprites();
    DrawStrings();
}

}  // namespace

void LinkWaitFrame() {
    if (!WaitMessages()) return;
    EndFrame();
    ResetPrimList();
    DrawResultsBackdrop();
    InRaceScreenInput();
    WhiteCentred(TimingFont, "WAITING FOR OTHER PLAYER", 110);
    DrawSprites();
    DrawStrings();
}

void LinkDeadFrame(int32_t flag) {
    MenuPads[0] = LocalPressed();
    const bool shown = WaitMessages();
    if (shown) {
        EndFrame();
        ResetPrimList();
    }
    if ((MenuPads[0] & PAD_START) != 0 && flag == 0) GiveLinkUp();
    if (shown) DeadLinkPage();
}

void LinkWaitForOther() {
    LinkPacedBySteps = 0;
    // 1.
    ResetInputQueue();
    // 2.
    {
        std::lock_guard<std::mutex> hold(InputLock);
        LinkRunning = 1;
        Suspend = 0;
    }
    // The wait keeps real time on a fast clock over a network.
    KeepLinkTime();
    FadeIn(PAGE_FADE);
    // 3.
    while (!NextSlotComplete() && LinkAborted.load() == 0 && Link.link.load() == 1 &&
           Quit.load() == 0) {
        if (LinkErrors.load() >= LINK_DEAD_ERRORS) {
            LinkDeadFrame(0);
        } else {
            LinkWaitFrame();
        }
    }
    // 4. A fade still running stops where it stands.
    FrameStep = 2;
    FadeSpeed = 0;
    // The race's steps after it do not: they come as fast as both machines fill their slots.
    LinkPacedBySteps = 1;
    KeepLinkTime();
}

void LinkLost() {
    LinkPacedBySteps = 0;
    KeepLinkTime();
    for (;;) {
        // 1, 2.
        MenuPads[0] = LocalPressed();
        if (Quit.load() == 1) break;
        const bool shown = WaitMessages();
        if (shown) {
            EndFrame();
            ResetPrimList();
        }
        // 3. The other machine's pads came again.
        if (LinkErrors.load() < LINK_DEAD_ERRORS) {
            FadeIn(PAGE_FADE);
            break;
        }
        // The link went down or the other machine was reported gone meanwhile: the race goes on,
        // this machine alone (the tick starts the queue again).
        if (!LinkExchangeRunning()) {
            LinkErrors = 0;
            FadeIn(PAGE_FADE);
            break;
        }
        // 4.
        if ((MenuPads[0] & PAD_START) != 0) {
            GiveLinkUp();
            break;
        }
        // 5.
        if (shown) DeadLinkPage();
    }
    LinkPacedBySteps = 1;
    KeepLinkTime();
}
