// The front-end programs as the control loop sees them: the menus and the sequence runner.
#pragma once

#include <cstdint>

// 1 when the commentary cache "INGAME\CACHE.DAT" exists (the sound page then offers commentary).
extern uint32_t CachePresent;

// The menu program; returns 0. It leaves with NextRun NEXT_RUN_NORMAL and Quit 0 when a race
// (or the attract race) is to start, after fading out. Whenever Quit becomes 1 in its loop (the
// window closed, the quit question answered, the credits chosen) it returns at once.
uint32_t RunFrontEnd();

// The first set-up step: display values, the pool, a loading picture, the input tick, the texture
// pages, the fonts, the background and the sound with the front end's bank.
void SetupFrontEndSystems();

// The second set-up step: the commentary cache, the menu data (record, content, registry,
// script), the volumes, the sprite and text objects, the textures downloaded.
void SetupFrontEndResources();

// The menu data: layout origins, the record prepared, the registry filled and the script of the
// record's language loaded (FE0.MNU when that one is refused). No script at all ends the game
// with the error already shown.
void SetupFrontEnd();

// The step of the menus' loop that WaitInputFrame runs on the step's pads: the engine's step,
// the pad type taken on the first steps, the sprites' and texts' updates. A linked step without
// a shared slot moves nothing of it (MenusStandStill).
void RunFrontEndStep();

// Pad-type captures left for RunFrontEndStep; RunFrontEnd starts it at 2.
extern int32_t PadTypeCaptures;

// 1: the texture pages are drawn over the menus, a debug view (0 at start).
extern uint32_t FrontEndTexturePageView;

// Called once per pass of the menus' loop, after the frame was shown and the engine's step ran;
// tests watch the menus through it. Null: nothing is called.
extern void (*FrontEndFrameObserver)();

// The programs the sequence runner runs: the credits and the hiscore entry.
struct SequencePrograms {
    uint32_t (*Credits)();
    uint32_t (*Hiscores)();
};
extern SequencePrograms SequenceRunnerPrograms;

// Runs what the record's SequenceKind asks for: the credits, the hiscore entry, or the hiscore
// entry followed by the credits; returns 0.
uint32_t RunSequence();
