// The in-race page runner: a page at a time over the waving backdrop, the loop every full-screen
// page runs, the prompt pieces, the banners and the loading page.
#pragma once

#include <cstdint>

// Page modes: a plain page, one with the prompt panel, one that ends once it has faded in.
enum : int32_t { PAGE_PLAIN = 0, PAGE_PROMPT = 1, PAGE_LOADING = 2 };

// The colours of the pages: titles, text, and the rows of this machine's and the other player.
constexpr uint8_t PAGE_TITLE_R = 240, PAGE_TITLE_G = 208, PAGE_TITLE_B = 0;
constexpr uint8_t PAGE_WHITE = 240;
constexpr uint8_t PAGE_TEXT_LAYER = 2;
// The dimmed panel behind a prompt page and the grid, in screen pixels.
constexpr int16_t PAGE_PANEL_LEVEL = 96;
constexpr int16_t PAGE_PANEL_TOP = 100;
constexpr int16_t PAGE_PANEL_BOTTOM = 380;

// Runs one page: fades it in with `draw` as its draw callback, lets PUSH ENTER (FACE DOWN, edge
// only) fade it out (mode 2: it ends once fully shown) and returns once it has ended. A page ends
// at once when the program quits or no input tick runs to pace it.
void RunInRaceScreen(void (*draw)(), int32_t mode);

// What every full-screen page loop (the pages here, the grid sequence) does around its frames:
// `OpenPageLoop` before the first (an emptied display list, `draw` on show, the fade in, the
// replay off, the input tick running, Cross once per press, menu input), `StartPageFrame` at the
// start of each (false once the program quits), `ClosePageLoop` after the last.
void OpenPageLoop(void (*draw)());
bool StartPageFrame();
void ClosePageLoop();

// The page runner's step (per input slot) and its frame callback.
void InRaceScreenInput();
void PageFrame();

// The prompt pieces the pages draw at line y: the tags and the prompt in turn, the blinking
// prompt, and the prompt itself ("PUSH ENTER TO CONTINUE", or "NO CONTROLLER").
void PromptTags(int32_t y);
void BlinkPrompt(int32_t y);
void ResultPrompt(int32_t y);

// Page callbacks: the banners and the loading page.
void ChampionshipBanner();
void ChampionshipAbandonedBanner();
void RaceAbandonedBanner();
void LadderCompletedBanner();
void DrawLoadingPage();

// A one-frame page text in `font` at (x, y) with the text layer of the pages; align as
// AddHudText's.
struct StringNode;
StringNode* AddPageText(int32_t font, const char* text, int32_t x, int32_t y, uint8_t r, uint8_t g,
                        uint8_t b, int32_t align);
// A page text's width in the 320-unit layout the pages are placed in.
int32_t PageTextWidth(const StringNode* node);
// The font the result pages write their rows in: the arcade font under arcade rules, else the
// main font (set by the result sequences).
extern int32_t ResultFont;

// The waving chequered cloth behind the pages, one call a frame.
void DrawResultsBackdrop();
