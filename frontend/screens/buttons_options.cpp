// The button functions of the home screen's link button, the controller screen and the sound
// screen.
#include "frontend/content/content_tables.h"
#include "frontend/engine/front_end.h"
#include "frontend/engine/front_end_sound.h"
#include "frontend/engine/screen_engine.h"
#include "frontend/engine/sliders.h"
#include "frontend/screens/button_functions.h"
#include "frontend/screens/button_steps.h"
#include "platform/game_record.h"
#include "platform/input.h"
#include "platform/key_presets.h"
#include "platform/link.h"

namespace {

// Turns left and right menu events into new settings and, where a CD or commentary level is
// concerned, has the sound engine follow. Cycling choices go through Wrapped, volumes through
// VolumeStep, which moves the slider and returns the value to store. Most choices land in the
// GameRecord, while the controller type is a global outside it. StepMade and StepRefused report
// how a cycling step ended; the volume handlers call neither. The link button takes no steps: a
// press moves a state and a timer in ScreenEngineState.
constexpr uint8_t CD_MODE_EFFECTS = 0;
constexpr uint8_t CD_MODE_MUSIC = 1;
constexpr uint8_t CD_MODE_COMMENTARY = 2;
constexpr uint8_t LINK_TIMER_START = 30;
constexpr uint8_t LINK_TIMER_CANCEL = 20;
constexpr int32_t CONTROLLER_TYPES = 3;

bool IsStep(uint32_t event) {
    return event == MENU_EVENT_LEFT || event == MENU_EVENT_RIGHT;
}

// Multiplies before dividing, since the integer division would otherwise give 0 for anything below
// 100: 50 becomes 12750 / 100 = 127, and 100 becomes 255.
int32_t Percent255(int32_t percent) {
    return percent * 255 / 100;
}

// Adding the count before taking one off keeps the left step from going negative: 0 of 3 gives (0
// + 3 - 1) % 3 = 2. Anything but left counts as right, so callers filter with IsStep first.
int32_t Wrapped(int32_t value, uint32_t event, int32_t count) {
    return event == MENU_EVENT_LEFT ? (value + count - 1) % count : (value + 1) % count;
}

// The sound page's commentary preview stops.
void StopSoundPreview() {
    ScreenEngineState.SoundPreview = 0;
    FrontEndSound.ClearPhraseQueue();
    FrontEndSound.SetCommentaryVolume(0);
    FrontEndSound.StopVoice(VOICE_FE_AMBIENT);
}

// A volume slider's step of two.
int32_t VolumeStep(Slider* slider, uint32_t event) {
    MoveSlider(slider, event == MENU_EVENT_LEFT ? -2 : 2, 0, 100);
    slider->LastDirection = event == MENU_EVENT_LEFT ? 1 : 2;
    return slider->Value;
}

}  // namespace

void home_link(uint32_t, uint32_t, uint32_t) {
    if (ServiceCreated.load() == 0) return;
    ScreenEngineBlock& s = ScreenEngineState;
    // A timer already running is left alone here, so the first press does not restart it.
    if (s.LinkState == 0) {
        s.LinkState = 1;
        if (s.LinkTimer == 0) s.LinkTimer = LINK_TIMER_START;
    } else if ((s.LinkState == 1 || s.LinkState == 2) && Link.link.load() == -1) {
        // A second press cancels, but only from state 1 or 2 while the link value is -1. In other
        // states the press does nothing.
        s.LinkState = 3;
        s.LinkTimer = LINK_TIMER_CANCEL;
        s.RefreshTexts = 1;
    }
}

void ctrl_config(uint32_t event, uint32_t, uint32_t) {
    if (!IsStep(event)) return;
    GameRecord& r = *Record;
    // The remainder brings an out-of-range record value back among the presets before it is
    // stepped.
    r.CtrlConfig =
        static_cast<uint8_t>(Wrapped(r.CtrlConfig % KEY_PRESET_COUNT, event, KEY_PRESET_COUNT));
    SelectKeyPreset(r.CtrlConfig);
    StepMade(event);
}

void ctrl_type(uint32_t event, uint32_t, uint32_t) {
    if (!IsStep(event)) return;
    if (JoystickPresent.load() == 0) {
        StepRefused(event);
        return;
    }
    ControllerType =
        static_cast<uint8_t>(Wrapped(ControllerType % CONTROLLER_TYPES, event, CONTROLLER_TYPES));
    StepMade(event);
}

void sound_cdmode(uint32_t event, uint32_t, uint32_t) {
    if (!IsStep(event)) return;
    GameRecord& r = *Record;
    const uint8_t highest = CachePresent != 0 ? CD_MODE_COMMENTARY : CD_MODE_MUSIC;
    // The old mode's sound is silenced before CdMode changes, because afterwards the record no
    // longer tells which one was playing.
    if (r.CdMode == CD_MODE_COMMENTARY) {
        FrontEndSound.ClearPhraseQueue();
        FrontEndSound.SetCommentaryVolume(0);
    } else if (r.CdMode == CD_MODE_MUSIC) {
        FrontEndSound.SetCDVolume(0);
    }
    if (event == MENU_EVENT_LEFT) {
        // With no cache the highest mode is 1. A stored 2 then goes to 1 on left and to 0 on
        // right, and the clamp below catches stored values further out.
        r.CdMode = r.CdMode == 0 ? highest : static_cast<uint8_t>(r.CdMode - 1);
        if (r.CdMode > highest) r.CdMode = highest;
    } else {
        r.CdMode = r.CdMode >= highest ? 0 : static_cast<uint8_t>(r.CdMode + 1);
    }
    if (r.CdMode == CD_MODE_COMMENTARY) {
        FrontEndSound.SetCommentaryVolume(Percent255(r.CommentaryVolume));
    } else if (r.CdMode == CD_MODE_MUSIC) {
        FrontEndSound.SetCDVolume(Percent255(r.MusicVolume));
    }
    StepMade(event);
}

void sound_vol1(uint32_t event, uint32_t, uint32_t) {
    GameRecord& r = *Record;
    // One slider serves both music and commentary; CdMode decides which record field gets its
    // value. In effects mode there is nothing to set.
    if (!IsStep(event) || r.CdMode == CD_MODE_EFFECTS) return;
    const uint8_t value = static_cast<uint8_t>(VolumeStep(&MusicVolumeSlider, event));
    if (r.CdMode == CD_MODE_MUSIC) {
        r.MusicVolume = value;
        FrontEndSound.SetCDVolume(Percent255(value));
    } else {
        // Only stored here; sound_cdmode reads it when commentary is next chosen.
        r.CommentaryVolume = value;
    }
}

void sound_vol2(uint32_t event, uint32_t, uint32_t) {
    if (!IsStep(event)) return;
    Record->InCarVolume = static_cast<uint8_t>(VolumeStep(&InCarVolumeSlider, event));
}

void sound_vol3(uint32_t event, uint32_t, uint32_t) {
    if (!IsStep(event)) return;
    Record->AmbientVolume = static_cast<uint8_t>(VolumeStep(&AmbientVolumeSlider, event));
}

void sound_mode(uint32_t event, uint32_t, uint32_t) {
    if (!IsStep(event)) return;
    // The speaker modes in their order (3 is not offered): a step goes to the next one below or
    // above, and is refused past the ends.
    static constexpr uint8_t MODES[] = {1, 2, 4, 5};
    uint8_t& mode = Record->EffectMode;
    // Going left, each smaller mode overwrites the last, leaving the nearest one below; going
    // right, the first larger mode is kept. From 4 that gives 2 or 5, and a stored 3 goes to 2 or
    // 4. If next stays -1, the end is reached.
    int32_t next = -1;
    const bool left = event == MENU_EVENT_LEFT;
    for (int32_t i = 0; i < static_cast<int32_t>(sizeof MODES); ++i) {
        if (left && MODES[i] < mode) next = i;
        if (!left && MODES[i] > mode && next < 0) next = i;
    }
    if (next < 0) {
        StepRefused(event);
        return;
    }
    mode = MODES[next];
    StepMade(event);
}

void sound_cd(uint32_t, uint32_t, uint32_t) {
    // The preview has to stop before the page changes, as nothing on the sound page ends it
    // afterwards.
    StopSoundPreview();
    menu_change(MENU_EVENT_SELECT, static_cast<uint32_t>(FindSymbolNumber("scr_cdplay")) & 0xFF, 0);
}

void sound_exit(uint32_t event, uint32_t param1, uint32_t param2) {
    StopSoundPreview();
    menu_return(event, param1, param2);
}
