// The race's waits on the other machine of a linked game.
#include "game/link_waits.h"

#include <mutex>

#include "host/window.h"
#include "platform/control_words.h"
#include "platform/debug.h"
#include "platform/frame_pacing.h"
#include "platform/input_queue.h"
#include "platform/input_tick.h"
#include "platform/link.h"
#include "platform/pad_packet.h"

namespace {

// One displayed frame of a wait: the window's messages, then the tick's next run. False once
// the program is quitting.
bool WaitFrame() {
    while (host::PumpMessage()) {
    }
    if (Quit.load() == 1) return false;
    if (AppActive.load() == 0) {
        host::WaitMessage(100);
        return true;
    }
    WaitTicks(0);
    return true;
}

bool StartHeld() {
    return (LocalPads[0].Load().Buttons & PAD_START) == 0;
}

// The player gives the link up: the race goes on, this machine alone.
void GiveLinkUp() {
    LinkAborted = 1;
    ResetInputQueue();
    LinkErrors = 0;
    DebugPrint("Link given up: racing alone");
}

void ShowLinkDead(bool& shown) {
    if (shown) return;
    DebugPrint("WAITING FOR OTHER PLAYER!");
    DebugPrint("PUSH START TO ABORT LINK");
    shown = true;
}

}  // namespace

void LinkWaitForOther() {
    LinkPacedBySteps = 0;
    ResetInputQueue();
    {
        std::lock_guard<std::mutex> hold(InputLock);
        LinkRunning = 1;
        Suspend = 0;
    }
    DebugPrint("WAITING FOR OTHER PLAYER");
    bool deadShown = false;
    while (!NextSlotComplete() && LinkAborted.load() == 0 && Link.link.load() == 1) {
        if (LinkErrors.load() >= LINK_DEAD_ERRORS) {
            ShowLinkDead(deadShown);
            if (StartHeld()) {
                GiveLinkUp();
                break;
            }
        }
        if (!WaitFrame()) break;
    }
    FrameStep = 2;
    LinkPacedBySteps = 1;
}

void LinkLost() {
    LinkPacedBySteps = 0;
    bool shown = false;
    ShowLinkDead(shown);
    for (;;) {
        if (LinkErrors.load() < LINK_DEAD_ERRORS) break;  // the other machine's pads came again
        if (!LinkExchangeRunning()) {
            // The link went down or was given up meanwhile: nothing more to wait for.
            LinkErrors = 0;
            break;
        }
        if (StartHeld()) {
            GiveLinkUp();
            break;
        }
        if (!WaitFrame()) break;
    }
    LinkPacedBySteps = 1;
}
