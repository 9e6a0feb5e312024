// What a whole-program run of a series sees of its pages: which page is on show, the lines of
// text a page's frame shows, and the circuit's welcome asked of the commentary.
#pragma once

#include <cstdint>
#include <vector>

#include "host/headless/display_controls.h"

namespace testing_support {

// A short name for a page between sessions ("qualifying", "grid", "versus", "classification",
// "credits", "drivers", "constructors", "completed", "abandoned", "loading"); "other" for any
// other.
const char* SessionPageName(void (*page)());

// True while the race program shows a page between sessions.
bool PageOnShow();

// The lines of text of one colour (within 12 a channel) a page's frame shows above the prompt:
// each line's first and last row and its leftmost and rightmost pixel, in screen pixels.
struct TextLine {
    uint32_t top, bottom, left, right;
};
std::vector<TextLine> LinesOfColour(const host::DisplayFrame& frame, uint32_t rgb);

// The width in screen pixels of a text in a font as the pages lay it out.
uint32_t LaidOutWidth(int32_t font, const char* text);

// Forgets what the commentary was last asked to say, so that a session's first frame shows only
// what its start asked for.
void ForgetPhraseRequests();

// The circuit's two phrases of the welcome wait in the queue at the highest priority (the
// welcome's first phrase, the rung's name, is taken at once to be spoken).
bool WelcomeAskedFor(const uint32_t (&welcome)[2]);

}  // namespace testing_support
