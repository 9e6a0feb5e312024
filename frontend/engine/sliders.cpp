// The sliders' values and the sounds of their steps.
#include "frontend/engine/sliders.h"

#include "frontend/engine/front_end_sound.h"
#include "platform/debug.h"
#include "platform/game_record.h"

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

namespace {

constexpr int32_t VOICE_SLIDER_TICK = 21;
constexpr int32_t MAX_SLIDER_WIDTH = 20;
constexpr int32_t PIECE_16_16 = 8 << 16;  // one 8-unit piece in 16.16 layout units

// 0 to 30 over the slider's range: the refusal's level and the tick's left level.
int32_t Pan(const Slider& s) {
    return s.Range > 0 ? 30 * (s.Value - s.Min) / s.Range : 0;
}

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

}  // namespace

void CreateSlider(Slider* slider, int32_t value, int32_t min, int32_t max, int32_t width) {
    if (width > MAX_SLIDER_WIDTH) DebugPrint("Slider is too wide");
    Slider& s = *slider;
    s.Value = static_cast<int16_t>(value);
    s.Min = static_cast<int16_t>(min);
    s.Range = static_cast<int16_t>(max - min);
    s.Width = static_cast<int16_t>(width);
    s.Scale = s.Range > 0 ? width * PIECE_16_16 / s.Range : 0;
    s.Position = (value - min) * s.Scale;
    s.LastDirection = 0;
}

void CreateSliders() {
    const GameRecord& r = *Record;
    CreateSlider(&SkillSlider, 0, 0, 2, 20);
    CreateSlider(&RoundsSlider, 17, 1, 18, 20);
    CreateSlider(&GridSlider, 0, 0, 1, 20);
    CreateSlider(&MusicVolumeSlider, r.MusicVolume, 0, 100, 16);
    CreateSlider(&InCarVolumeSlider, r.InCarVolume, 0, 100, 16);
    CreateSlider(&AmbientVolumeSlider, r.AmbientVolume, 0, 100, 16);
    CreateSlider(&DownforceSlider, r.Downforce[0], 0, 4, 16);
    CreateSlider(&FuelSlider, r.Fuel[0], 0, 100, 16);
    CreateSlider(&LapsSlider, r.Laps, 0, 100, 16);
    CreateSlider(&ScreenXSlider, 40, 0, 80, 16);
    CreateSlider(&ScreenYSlider, 40, 0, 80, 16);
}

void MoveSlider(Slider* slider, int32_t step, int32_t low, int32_t high) {
    Slider& s = *slider;
    s.LastDirection = step < 0 ? 1 : 2;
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

void SetSliderValue(Slider* slider, int32_t value) {
    slider->Value = static_cast<int16_t>(value);
    slider->Position = value * slider->Scale;
}
