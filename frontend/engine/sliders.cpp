// The sliders' values and the sounds of their steps.
#include "frontend/engine/sliders.h"

#include "frontend/engine/front_end_sound.h"
#include "frontend/engine/screen_engine.h"
#include "frontend/engine/sprite_sets.h"
#include "frontend/engine/widgets.h"
#include "platform/debug.h"
#include "platform/game_record.h"
#include "platform/sprites.h"

// Holds the front end's sliders, turns steps on them into values, knob places and sounds, and
// draws them. CreateSliders sets value, range and scale, and the frames too when it runs while the
// sprite sets are being defined. After that MoveSlider or SetSliderValue changes Value and
// Position without touching a sprite, and MakeSlider draws the new state at the next screen entry
// or text refresh. Position, in 16.16 units, is what the drawing reads for the knob and the lit
// segments, so it has to change together with Value. A null Track means that the slider has no
// sprites.
Slider SkillSlider;
Slider RoundsSlider;
Slider GridSlider;
Slider MusicVolumeSlider;
Slider InCarVolumeSlider;
Slider AmbientVolumeSlider;
Slider DownforceSlider;
Slider FuelSlider;
Slider LapsSlider;
Slider ScreenXSlider;
Slider ScreenYSlider;
Slider SpareSliders[4];

// Set while the sprite sets are defined: only then does a slider define its frames.
bool DefiningSliderFrames = false;

namespace {

constexpr int32_t VOICE_SLIDER_TICK = 21;
// Equals 524288. A slider's full travel is Width of these, so at most 20 x 524288 = 10485760,
// which fits 32 bits.
constexpr int32_t PIECE_16_16 = 8 << 16;  // one 8-unit piece in 16.16 layout units

// 0 to 30 over the slider's range: the refusal's level and the tick's left level.
int32_t Pan(const Slider& s) {
    // Fuel at 50 of 0 to 100 gives 15, downforce at 3 of 0 to 4 gives 90 / 4 = 22. An empty range
    // gives 0 instead of dividing by zero.
    return s.Range > 0 ? 30 * (s.Value - s.Min) / s.Range : 0;
}

// The pitch climbs from 192 at the minimum to 320 at the maximum, so 50 of 0 to 100 sounds at 256.
// MoveSlider stores the new value first, so the sound matches the value stepped to. The right
// level stays at 15 while the left one follows the value.
void Tick(const Slider& s) {
    const int32_t pitch = 192 + (s.Range > 0 ? 128 * (s.Value - s.Min) / s.Range : 0);
    FrontEndSound.StopVoice(VOICE_SLIDER_TICK);
    FrontEndSound.PlayVoice(VOICE_SLIDER_TICK);
    FrontEndSound.SetVoicePitch(VOICE_SLIDER_TICK, pitch);
    FrontEndSound.SetVoicePan(VOICE_SLIDER_TICK, Pan(s), 15);
}

void Refuse(const Slider& s) {
    FrontEndSound.PlayRefuseSound(Pan(s));
}

// Slider frames are kept in 16 bits without a sign, so any negative frame number becomes the
// single marker 0xFFFF.
uint16_t FrameNumber(int32_t frame) {
    return static_cast<uint16_t>(frame < 0 ? 0xFFFF : frame);
}

// A frame of a first piece and `count` pieces of `piece` at x = first + 8i, closed by `end` at
// endAt.
int32_t PiecedFrame(const char* start, const char* piece, int32_t first, int32_t count,
                    const char* end, int32_t endAt) {
    // AddSubFrame takes no frame number: the pieces join the frame begun last, so no other frame
    // may be started before the end piece is added.
    const int32_t frame = AddSpriteFrame(start);
    for (int32_t i = 0; i < count; ++i) AddSubFrame(piece, first + 8 * i, 0);
    AddSubFrame(end, endAt, 0);
    return frame;
}

void DefineSliderFrames(Slider& s, int32_t style, int32_t width) {
    const bool white = style == 1;
    s.Frames[SLIDER_LEFT_ARROW] = FrameNumber(AddSpriteFrame("SLDRL"));
    s.Frames[SLIDER_RIGHT_ARROW] = FrameNumber(AddSpriteFrame("SLDRR"));
    // The knob is two pieces, the second 8 units to the right. Its number is kept aside because
    // the second piece has to be added before the next frame begins.
    const int32_t knob = AddSpriteFrame(white ? "BAR2B" : "BAR1B");
    AddSubFrame(white ? "BAR2C" : "BAR1C", 8, 0);
    s.Frames[SLIDER_KNOB] = FrameNumber(knob);
    s.Frames[SLIDER_SEGMENT] = FrameNumber(AddSpriteFrame(white ? "BAR2A" : "BAR1A"));
    // With a width of 16 the middle pieces stand at 32 to 152 and the end piece at 160. The
    // unselected track comes first, as MakeSlider adds 1 to SLIDER_TRACK for a selected slider.
    s.Frames[SLIDER_TRACK] =
        FrameNumber(PiecedFrame("SLDR2A", "SLDR2B", 32, width, "SLDR2C", 32 + 8 * width));
    s.Frames[SLIDER_TRACK + 1] =
        FrameNumber(PiecedFrame("SLDR1A", "SLDR1B", 32, width, "SLDR1C", 32 + 8 * width));
    // The first index is the style, red bar then white, and the second is not selected then
    // selected, the order in which MakeSlider picks from SLIDER_MASK.
    const char* const masks[2][2] = {{"MASK2A", "MASK1A"}, {"MASK4A", "MASK3A"}};
    for (int32_t variant = 0; variant < 2; ++variant) {
        char piece[16], end[16];
        const char* first = masks[white ? 1 : 0][variant];
        TileName(piece, sizeof piece, first, 1);
        TileName(end, sizeof end, first, 2);
        s.Frames[SLIDER_MASK + variant] = FrameNumber(
            PiecedFrame(first, piece, 16, width - 1, end, 16 + 8 * (width - 2)));
    }
}

uint8_t Half(uint8_t v, bool selected) {
    return selected ? v : static_cast<uint8_t>(v / 2);
}

// The sprite keeps its present level, so a change of colour does not disturb its brightness.
// Unselected, the red 202, 32, 32 becomes 101, 16, 16.
void Tint(SpriteNode* node, SliderColour colour, bool selected) {
    if (node == nullptr) return;
    const uint8_t tint[3] = {Half(colour.R, selected), Half(colour.G, selected),
                             Half(colour.B, selected)};
    SetWidgetColour(node, Widget(node).Level, tint);
}

}  // namespace

void CreateSlider(Slider* slider, SliderColour colour1, SliderColour colour2, int32_t style,
                  int32_t value, int32_t min, int32_t max, int32_t width) {
    if (width > MAX_SLIDER_WIDTH) {
        DebugPrint("Slider is too wide");
        width = MAX_SLIDER_WIDTH;  // the segment places end at 22
    }
    if (width < 1) width = 1;
    Slider& s = *slider;
    // Outside the definition of the sprite sets the slider keeps the frame numbers it already has,
    // and only its values are set anew.
    if (DefiningSliderFrames) DefineSliderFrames(s, style, width);
    // The white style ignores both colours passed in, so its lit and unlit segments look alike and
    // only the knob tells the value.
    s.Colour1 = style == 1 ? SLIDER_WHITE : colour1;
    s.Colour2 = style == 1 ? SLIDER_WHITE : colour2;
    s.Value = static_cast<int16_t>(value);
    s.Min = static_cast<int16_t>(min);
    s.Range = static_cast<int16_t>(max - min);
    s.Width = static_cast<int16_t>(width);
    s.Scale = s.Range > 0 ? width * PIECE_16_16 / s.Range : 0;
    // The product needs 64 bits: 255 steps at width 20 make 2673868800, past the 32-bit limit.
    // Dividing last also avoids the rounding in Scale: 100 of 0 to 100 at width 16 gives exactly
    // 128 units, while 100 x Scale (83886) falls just short of it.
    s.Position = s.Range > 0 ? static_cast<int32_t>(int64_t{value - min} * width * PIECE_16_16 /
                                                    s.Range)
                             : 0;
    s.Arrow = nullptr;
    s.LastDirection = 0;
}

// Record must be valid before this runs, since six sliders start from its fields; downforce and
// fuel take the first entry of their arrays. A slider added here also belongs in
// ForgetSliderSprites.
void CreateSliders() {
    const GameRecord& r = *Record;
    CreateSlider(&SkillSlider, SLIDER_WHITE, SLIDER_WHITE, 1, 0, 0, 2, 20);
    CreateSlider(&RoundsSlider, SLIDER_RED, SLIDER_BLACK, 0, 17, 1, 18, 20);
    CreateSlider(&GridSlider, SLIDER_WHITE, SLIDER_WHITE, 1, 0, 0, 1, 20);
    CreateSlider(&SpareSliders[0], SLIDER_WHITE, SLIDER_WHITE, 1, 127, 0, 255, 20);
    CreateSlider(&SpareSliders[1], SLIDER_RED, SLIDER_BLACK, 0, 0, 0, 255, 20);
    CreateSlider(&SpareSliders[2], SLIDER_TEAL, SLIDER_BLACK, 0, 0, 0, 255, 20);
    CreateSlider(&MusicVolumeSlider, SLIDER_RED, SLIDER_TEAL, 0, r.MusicVolume, 0, 100, 16);
    CreateSlider(&InCarVolumeSlider, SLIDER_RED, SLIDER_TEAL, 0, r.InCarVolume, 0, 100, 16);
    CreateSlider(&AmbientVolumeSlider, SLIDER_RED, SLIDER_TEAL, 0, r.AmbientVolume, 0, 100, 16);
    CreateSlider(&DownforceSlider, SLIDER_RED, SLIDER_TEAL, 0, r.Downforce[0], 0, 4, 16);
    CreateSlider(&FuelSlider, SLIDER_RED, SLIDER_BLACK, 0, r.Fuel[0], 0, 100, 16);
    CreateSlider(&LapsSlider, SLIDER_RED, SLIDER_TEAL, 0, r.Laps, 0, 100, 16);
    CreateSlider(&SpareSliders[3], SLIDER_WHITE, SLIDER_WHITE, 1, 1, 1, 15, 15);
    CreateSlider(&ScreenXSlider, SLIDER_RED, SLIDER_TEAL, 0, 40, 0, 80, 16);
    CreateSlider(&ScreenYSlider, SLIDER_RED, SLIDER_TEAL, 0, 40, 0, 80, 16);
}

void MoveSlider(Slider* slider, int32_t step, int32_t low, int32_t high) {
    Slider& s = *slider;
    // Set before the bounds are looked at, so a refused step lights its arrow too.
    s.LastDirection = step < 0 ? 1 : 2;
    // Stays false when the value already stands at the bound, and the knob then keeps its place.
    bool moved = false;
    if (step >= 0) {
        if (s.Value + step > s.Min + s.Range) Refuse(s);
        if (high > s.Value) {
            if (s.Value + step > high) {
                s.Value = static_cast<int16_t>(high);
                Refuse(s);
            } else {
                s.Value = static_cast<int16_t>(s.Value + step);
                if (step != 0) Tick(s);
            }
            moved = true;
        } else if (high < s.Min + s.Range) {
            Refuse(s);
        }
    } else {
        if (s.Value + step < s.Min) Refuse(s);
        if (low < s.Value) {
            if (s.Value + step < low) {
                s.Value = static_cast<int16_t>(low);
                Refuse(s);
            } else {
                s.Value = static_cast<int16_t>(s.Value + step);
                Tick(s);
            }
            moved = true;
        } else if (low > s.Min) {
            Refuse(s);
        }
    }
    if (moved) s.Position += step * s.Scale;
}

// Makes no sound and redraws nothing; the sprites follow at MakeSlider's next redraw.
void SetSliderValue(Slider* slider, int32_t value) {
    slider->Value = static_cast<int16_t>(value);
    slider->Position = value * slider->Scale;
}

void MakeSlider(Slider* slider, int32_t selected, int32_t x, int32_t y, int32_t depth) {
    Slider& s = *slider;
    const ScreenEngineBlock& engine = ScreenEngineState;
    const int32_t left = x - 16;
    const int32_t pick = selected ? 1 : 0;
    // The knob's travel starts 24 units right of the track's edge, the same place as segment 0.
    // Only whole units are drawn; the fraction stays in Position.
    const int32_t knobX = left + 24 + (s.Position >> 16);
    SpriteNode** anchor = WidgetPanel(left, y, PanelTest::XOnly);
    if (s.Track == nullptr || engine.Entering) {
        // On entering a screen sprites may remain from before, and they have to go before their
        // pointers are overwritten.
        FreeSlider(slider);
        AddWidgetSprite(&s.Track, s.Frames[SLIDER_TRACK + pick], left, y + pick, depth, 0, anchor,
                        0, WIDGET_BRIGHT, WidgetLook::Sprite);
        AddWidgetSprite(&s.Mask, s.Frames[SLIDER_MASK + pick], left + 24, y + 3, depth, 0xFF,
                        anchor, 0, WIDGET_BRIGHT, WidgetLook::Sprite);
        // Two segments more than Width, one for each end of the bar: width 16 makes 18 of them,
        // numbered 0 to 17.
        for (int32_t i = 0; i <= s.Width + 1 && i < SLIDER_SEGMENTS; ++i)
            AddWidgetSprite(&s.Segments[i], s.Frames[SLIDER_SEGMENT], left + 24 + 8 * i, y + 6,
                            depth - 2, 0xFF, anchor, 0, WIDGET_DIM, WidgetLook::LabelPicture);
        AddWidgetSprite(&s.Knob, s.Frames[SLIDER_KNOB], knobX, y + 6, depth - 1, 0xFF, anchor, 0,
                        WIDGET_DIM, WidgetLook::LabelPicture);
    } else if (engine.RefreshTexts) {
        // A refresh makes the track, mask, knob and arrow again but keeps the segments, which are
        // only coloured anew below. The track comes back at level 255, not at the 0 it has on
        // entry.
        FreeButton(&s.Track);
        FreeButton(&s.Mask);
        AddWidgetSprite(&s.Track, s.Frames[SLIDER_TRACK + pick], left, y + pick, depth, 0, anchor,
                        255, WIDGET_BRIGHT, WidgetLook::Sprite);
        AddWidgetSprite(&s.Mask, s.Frames[SLIDER_MASK + pick], left + 24, y + 3, depth, 0xFF,
                        anchor, 0, WIDGET_BRIGHT, WidgetLook::Sprite);
        // The old arrow goes at each refresh and a new one comes only after a step, so it stays
        // lit until the refresh that follows.
        FreeButton(&s.Arrow);
        if (s.LastDirection == 1)
            AddWidgetSprite(&s.Arrow, s.Frames[SLIDER_LEFT_ARROW], left + 5, y + 6, depth + 5,
                            0xFF, anchor, 255, WIDGET_DIM, WidgetLook::Sprite);
        else if (s.LastDirection == 2)
            AddWidgetSprite(&s.Arrow, s.Frames[SLIDER_RIGHT_ARROW], left + 8 * s.Width + 47, y + 6,
                            depth + 5, 0xFF, anchor, 255, WIDGET_DIM, WidgetLook::Sprite);
        // Read before the knob is freed, so that the new knob carries on at the old one's level.
        const uint8_t level = s.Knob != nullptr ? Widget(s.Knob).Level : 255;
        FreeButton(&s.Knob);
        AddWidgetSprite(&s.Knob, s.Frames[SLIDER_KNOB], knobX, y + 6, depth - 1, 0xFF, anchor,
                        level, WIDGET_DIM, WidgetLook::LabelPicture);
    } else {
        // Leaving here also keeps LastDirection, so a step waits for the next refresh to show its
        // arrow.
        return;
    }
    const bool on = selected != 0;
    const int32_t filled = s.Position >> 16;
    for (int32_t i = 0; i <= s.Width + 1 && i < SLIDER_SEGMENTS; ++i) {
        const bool first = i == 0, last = i == s.Width + 1;
        // The first segment is always lit and the last never. Fuel at 50 of 100 has its knob at 64
        // units: segments 0 to 7 are lit, as 8 x 7 = 56 is below 64, and segment 8, where the knob
        // stands, is not.
        const bool lit = first || (!last && 8 * i < filled);
        Tint(s.Segments[i], lit ? s.Colour1 : s.Colour2, on);
    }
    Tint(s.Knob, s.Colour1, on);
    s.LastDirection = 0;
}

void FreeSlider(Slider* slider) {
    Slider& s = *slider;
    if (s.Track == nullptr) return;
    FreeButton(&s.Track);
    FreeButton(&s.Mask);
    // Goes over all 22 places, though a narrower slider fills fewer, so FreeButton also gets
    // places that hold null.
    for (SpriteNode*& segment : s.Segments) FreeButton(&segment);
    FreeButton(&s.Knob);
    FreeButton(&s.Arrow);
}

// Only clears the pointers, as freeing sprites whose pool is gone would touch dead memory. The
// null Track then makes MakeSlider build the slider afresh.
void ForgetSliderSprites() {
    for (Slider* s : {&SkillSlider, &RoundsSlider, &GridSlider, &MusicVolumeSlider,
                      &InCarVolumeSlider, &AmbientVolumeSlider, &DownforceSlider, &FuelSlider,
                      &LapsSlider, &ScreenXSlider, &ScreenYSlider, &SpareSliders[0],
                      &SpareSliders[1], &SpareSliders[2], &SpareSliders[3]}) {
        s->Track = s->Mask = s->Knob = s->Arrow = nullptr;
        for (SpriteNode*& segment : s->Segments) segment = nullptr;
    }
}
