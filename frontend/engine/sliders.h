// The sliders of the front end: the value a slider shows, its range and its knob's place, and the
// step a button makes on it with its tick or refusal sound. Drawing them is the screens' business.
#pragma once

#include <cstdint>

struct Slider {
    int16_t Value;
    int16_t Min;
    int16_t Range;          // max - min
    int16_t Width;          // in 8-unit pieces
    int32_t Position;       // the knob's offset, 16.16 layout units
    int32_t Scale;          // 16.16 layout units per value step
    int16_t LastDirection;  // 0 none, 1 moved left, 2 moved right
};

// The sliders the screens show.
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

// Gives a slider its value, range and width, the knob at the value.
void CreateSlider(Slider* slider, int32_t value, int32_t min, int32_t max, int32_t width);

// Every slider with its start value (the record's where a slider shows a record field).
void CreateSliders();

// Moves the value by a signed step within [low, high]: the tick (front-end voice 21, its pitch
// and left level by the value) when it moves, the refusal sound at a bound.
void MoveSlider(Slider* slider, int32_t step, int32_t low, int32_t high);

// Value = value, the knob at value x Scale.
void SetSliderValue(Slider* slider, int32_t value);
