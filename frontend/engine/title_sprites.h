// The four title sprites of a screen, the two panel pictures, the section title and the
// sub-title: they slide in when a screen is entered and out before the next, and every widget is
// anchored to one of the panels. Also the two-value pulse of selected labels and texts.
#pragma once

#include <cstdint>

#include "platform/sprites.h"

struct LayoutPoint {
    int16_t X;
    int16_t Y;
};

// Rest positions of the title sprites, in layout units.
struct TitleOrigins {
    LayoutPoint RightPanel;
    LayoutPoint Subtitle;
    LayoutPoint Title;
    LayoutPoint MainPanel;
};
extern TitleOrigins LayoutOrigins;

// Sets the rest positions: right panel (218, 32), sub-title (422, 194), title (177, 26), main
// panel (57, 53).
void SetLayoutOrigins();

// Sprite frames of the titles, defined with the front end's sprite sets; -1 while a set has not
// given its picture (the sprite then has no pieces but moves all the same).
constexpr int32_t SECTION_TITLES = 16;
constexpr int32_t SUBTITLES = 3;
extern int32_t MainPanelFrame;
extern int32_t RightPanelFrame;
extern int32_t SubtitleFrames[SUBTITLES];
extern int32_t SectionTitleFrames[SECTION_TITLES];

extern SpriteNode* MainPanelSprite;
extern SpriteNode* RightPanelSprite;
extern SpriteNode* SectionTitleSprite;
extern SpriteNode* SubtitleSprite;

// The deceleration (and acceleration) of the slides, per frame.
constexpr int32_t SLIDE_STEP = 768;

// On the entering step of a screen: the four title sprites, black, far from their places.
void CreateTitleSprites();

// One step of the highlight pulse, in the idle state.
void PulseHighlight(int32_t amplitude, int32_t step);

// Frames undefined, no sprites (they went with the last front end's pool).
void ForgetTitleSprites();
