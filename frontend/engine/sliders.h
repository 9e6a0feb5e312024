// The sliders of the front end: the value a slider shows, its range and its knob's place, the
// step a button makes on it with its tick or refusal sound, and its sprites: a track with a mask,
// a row of coloured segments, a knob and an arrow that lights after a step.
#pragma once

#include <cstdint>

struct SpriteNode;

constexpr int32_t MAX_SLIDER_WIDTH = 20;
constexpr int32_t SLIDER_SEGMENTS = MAX_SLIDER_WIDTH + 2;

// The eight frames of a slider.
enum : int32_t {
    SLIDER_LEFT_ARROW,
    SLIDER_RIGHT_ARROW,
    SLIDER_KNOB,
    SLIDER_SEGMENT,
    SLIDER_TRACK,  // two variants: not selected, selected
    SLIDER_MASK = SLIDER_TRACK + 2,
    SLIDER_FRAMES = SLIDER_MASK + 2
};

struct SliderColour {
    uint8_t R, G, B;
};

struct Slider {
    uint16_t Frames[SLIDER_FRAMES];
    SpriteNode* Arrow;
    SpriteNode* Knob;
    SpriteNode* Segments[SLIDER_SEGMENTS];
    SpriteNode* Track;
    SpriteNode* Mask;
    SliderColour Colour1;
    SliderColour Colour2;
    int16_t Value;
    int16_t Min;
    int16_t Range;          // max - min
    int16_t Width;          // in 8-unit pieces
    int32_t Position;       // the knob's offset, 16.16 layout units
    int32_t Scale;          // 16.16 layout units per value step
    int16_t LastDirection;  // 0 none, 1 moved left, 2 moved right
};

// The sliders of the screens, and four more no screen shows.
extern Slider SkillSlider;
extern Slider RoundsSlider;
extern Slider GridSlider;
extern Slider MusicVolumeSlider;
extern Slider InCarVolumeSlider;
extern Slider AmbientVolumeSlider;
extern Slider DownforceSlider;
extern Slider FuelSlider;
extern Slider LapsSlider;
extern Slider ScreenXSlider;
extern Slider ScreenYSlider;
extern Slider SpareSliders[4];

// The slider colours: red, black, teal and the plain white.
constexpr SliderColour SLIDER_RED{202, 32, 32};
constexpr SliderColour SLIDER_BLACK{0, 0, 0};
constexpr SliderColour SLIDER_TEAL{32, 144, 144};
constexpr SliderColour SLIDER_WHITE{240, 240, 240};

// Gives a slider its frames (style 0 the red bar, style 1 the white one), colours, value, range
// and width, the knob at the value. A width past 20 prints "Slider is too wide" and is kept to
// 20 pieces. The frames are defined only while the sprite sets are being defined.
void CreateSlider(Slider* slider, SliderColour colour1, SliderColour colour2, int32_t style,
                  int32_t value, int32_t min, int32_t max, int32_t width);

// Set by the sprite sets while they define their frames: CreateSlider then defines the slider's.
extern bool DefiningSliderFrames;

// Every slider with its start value (the record's where a slider shows a record field).
void CreateSliders();

// Moves the value by a signed step within [low, high]: the tick (front-end voice 21, its pitch
// and left level by the value) when it moves, the refusal sound at a bound.
void MoveSlider(Slider* slider, int32_t step, int32_t low, int32_t high);

// Value = value, the knob at value x Scale.
void SetSliderValue(Slider* slider, int32_t value);

// The depth the screens show their sliders at: in front of the labels and pictures.
constexpr int32_t SLIDER_DEPTH = 20;

// Shows the slider at layout (x, y), anchored to its panel: made when its track is missing or
// the screen is being entered, made again with the arrow of its last step on a refresh; then
// coloured (everything at half when not selected).
void MakeSlider(Slider* slider, int32_t selected, int32_t x, int32_t y, int32_t depth);

// Removes the slider's sprites, when it has them.
void FreeSlider(Slider* slider);

// Forgets the sprites of every slider (they went with the last front end's pool).
void ForgetSliderSprites();
