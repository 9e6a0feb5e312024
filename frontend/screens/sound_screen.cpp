// The sound screen: the sound source, the three volumes and the speaker mode, with previews that
// let the player hear what is being set, and the CD and commentary volumes kept in line with the
// chosen source.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "frontend/content/content_tables.h"
#include "frontend/engine/front_end.h"
#include "frontend/engine/front_end_sound.h"
#include "frontend/engine/screen_engine.h"
#include "frontend/engine/sliders.h"
#include "frontend/screens/page_objects.h"
#include "frontend/screens/screen_functions.h"
#include "frontend/screens/sound_pages.h"
#include "platform/game_record.h"

// Draws the sound page from the record and plays what the selected row sets. On each frame the
// selected button picks a preview; the voices are started or stopped first, the lines, sliders and
// pictures follow, and the preview's volumes and pans are set near the end. The preview flag in
// the screen engine's state links these steps: it is raised at the end of one frame and acted on
// in the next. The commentary preview runs apart from this, whenever commentary is the chosen
// source.
uint32_t SoundPreviewFrames = 0;
uint16_t PreviewRamp[3] = {};
uint16_t PreviewPanAngle = 0;
uint32_t PreviewPhrases[PREVIEW_PHRASE_COUNT] = {};
// Entering the page doesn't reset this, so the phrases carry on from where the last visit stopped.
uint8_t PreviewPhraseIndex = 0;

namespace {

constexpr uint8_t CD_MODE_MUSIC = 1;
constexpr uint8_t CD_MODE_COMMENTARY = 2;
constexpr int32_t GROUP_AMBIENT = 0;
constexpr int32_t GROUP_IN_CAR = 1;
constexpr int32_t PAN_CENTRE = 15;
constexpr uint8_t COMMENTARY_RECHECK = 4;
constexpr int32_t PHRASE_PRIORITY = 255;
constexpr int32_t OFF_SCREEN = 700;

int32_t Level(int32_t percent) {
    // Scales 0 to 100 percent to 0 to 255, rounding down: 50 gives 127. Multiplying first keeps
    // the fraction from being lost.
    return percent * 255 / 100;
}

// Bank voices 1 to 3 come back every 140, 160 and 180 frames, 10 frames apart.
struct Recurring {
    uint32_t period;
    uint32_t phase;
};
// Voice 1 starts on frames 0, 140 and 280, voice 2 on 10 and 170, voice 3 on 20 and 200.
constexpr Recurring RECURRING[3] = {{140, 0}, {160, 10}, {180, 20}};

void EffectPreviewStep() {
    if (ScreenEngineState.SoundPreview == 1) {
        // Voice 0 is started again whenever it has ended, so it sounds throughout the preview.
        if (!FrontEndSound.VoicePlaying(0)) FrontEndSound.PlayVoice(0);
        const uint32_t f = SoundPreviewFrames;
        for (int32_t i = 0; i < 3; ++i) {
            if (f % RECURRING[i].period != RECURRING[i].phase) continue;
            FrontEndSound.StopVoice(i + 1);
            FrontEndSound.PlayVoice(i + 1);
            // The ramp sets this voice's pan in the effect-mode preview, so each new start begins
            // the sweep from 0.
            PreviewRamp[i] = 0;
            // A random pitch from 240 to 271 varies the repeats.
            FrontEndSound.SetVoicePitch(i + 1, 271 - std::rand() % 32);
        }
        ++SoundPreviewFrames;
    } else {
        for (int32_t v = 0; v < 4; ++v) {
            if (FrontEndSound.VoicePlaying(v)) FrontEndSound.StopVoice(v);
        }
    }
}

// The commentary preview: the volume sent every third frame (the countdown also runs down at the
// end of each frame; silent while the page slides out), then the next phrase once the last one
// has ended.
void CommentaryPreviewStep() {
    const GameRecord& r = *Record;
    if (CdPlayDelay == 0) {
        FrontEndSound.SetCommentaryVolume(
            ScreenEngineState.SlideOut != 0 ? 0 : Level(r.CommentaryVolume));
        // The 4 falls to 3 at the end of this frame, to 1 over the next and to 0 in the one after,
        // so the third frame from here sends the volume again.
        CdPlayDelay = COMMENTARY_RECHECK;
    } else {
        --CdPlayDelay;
    }
    if (CachePresent != 1 || !FrontEndSound.CommentaryIdle()) return;
    const uint8_t index = PreviewPhraseIndex % PREVIEW_PHRASE_COUNT;
    // A refused phrase leaves the index alone and is tried again on a later frame.
    if (!FrontEndSound.SayPhrase(PHRASE_PRIORITY, PreviewPhrases[index])) return;
    if (index < PREVIEW_PHRASE_COUNT - 1) {
        FrontEndSound.ClearPhraseQueue();
        PreviewPhraseIndex = static_cast<uint8_t>(index + 1);
    } else {
        PreviewPhraseIndex = 0;
    }
}

enum class Preview { Off, InCar, Ambient, EffectMode };

// Undoes the panning that the effect-mode preview leaves on the four voices, so that the volume
// rows are heard from the centre.
void CentreVoices() {
    for (int32_t v = 0; v < 4; ++v) FrontEndSound.SetVoicePan(v, PAN_CENTRE, PAN_CENTRE);
}

// The row's preview runs once the preview is on, and turns it on for the next frame.
void RunPreview(Preview preview) {
    const GameRecord& r = *Record;
    uint8_t& on = ScreenEngineState.SoundPreview;
    if (preview == Preview::Off) {
        on = 0;
        return;
    }
    if (on == 1) {
        if (preview == Preview::InCar) {
            CentreVoices();
            // The other group is muted so that the volume being set is heard by itself.
            FrontEndSound.SetGroupVolume(GROUP_AMBIENT, 0);
            FrontEndSound.SetGroupVolume(GROUP_IN_CAR, Level(r.InCarVolume));
        } else if (preview == Preview::Ambient) {
            CentreVoices();
            FrontEndSound.SetGroupVolume(GROUP_AMBIENT, Level(r.AmbientVolume));
            FrontEndSound.SetGroupVolume(GROUP_IN_CAR, 0);
        } else {
            // 4096 steps make a full circle, and 32 a frame completes it in 128 frames. The pans
            // stay between 1 and 29 around the centre of 15; angle 0 gives 29 and 15.
            const double t = PreviewPanAngle * 3.142 / 2048;
            FrontEndSound.SetVoicePan(0, static_cast<int32_t>(15 + 14 * std::cos(t)),
                                      static_cast<int32_t>(15 + 14 * std::sin(t)));
            FrontEndSound.SetGroupVolume(GROUP_AMBIENT, Level(r.AmbientVolume));
            PreviewPanAngle = static_cast<uint16_t>((PreviewPanAngle + 32) % 4096);
            for (int32_t i = 0; i < 3; ++i) {
                // A ramp of 0 to 120 becomes a pan of 0 to 30, one step every four frames.
                FrontEndSound.SetVoicePan(i + 1, PreviewRamp[i] / 4, 0);
                PreviewRamp[i] = static_cast<uint16_t>(
                    PreviewRamp[i] >= PREVIEW_RAMP_WRAP ? 0 : PreviewRamp[i] + 1);
            }
            FrontEndSound.SetGroupVolume(GROUP_IN_CAR, Level(r.InCarVolume));
        }
    }
    // During the slide-out no preview is switched on, though one already running is left on here.
    if (ScreenEngineState.SlideOut == 0) on = 1;
}

// Modes without a case of their own, 3 and 5 among them, share the default picture. EffectModeText
// must keep the same cases so that picture and text agree.
const char* EffectModePicture(uint8_t mode) {
    switch (mode) {
        case 1:
            return "MONO_A";
        case 2:
            return "STEREO_A";
        case 4:
            return "QSOUND_A";
        default:
            return "SRND_A";
    }
}

int32_t EffectModeText(uint8_t mode) {
    switch (mode) {
        case 1:
            return 128;
        case 2:
            return 129;
        case 4:
            return 130;
        default:
            return 131;
    }
}

// A volume line, "name = n%", from its left end.
void VolumeLine(int32_t slot, int32_t x, int32_t y, uint16_t mode, const char* name,
                int32_t percent) {
    char line[PAGE_TEXT_LENGTH];
    std::snprintf(line, sizeof line, "%s = %d%%", name, percent);
    // Left alignment keeps the name still while the number grows from one digit to three.
    ShowText(slot, line, x, y, mode, MenuFont, ALIGN_LEFT);
}

}  // namespace

void SetupPreviewPhrases() {
    PreviewPhraseIndex = 0;
    // Without the cache the phrases are 0, and CommentaryPreviewStep returns before it would speak
    // them.
    for (int32_t k = 0; k < PREVIEW_PHRASE_COUNT; ++k)
        PreviewPhrases[k] = CachePresent ? FrontEndSound.PreviewPhrase(k) : 0;
}

void update_sound(uint32_t, uint32_t, uint32_t) {
    enum : int32_t { TITLE, SOURCE_LINE, VOLUME_LINE, IN_CAR_LINE, AMBIENT_LINE };
    enum : int32_t { SOURCE_ARROWS = 0, CAR_PICTURE = 2, CD_PICTURE, MODE_PICTURE };
    enum : int32_t { FIRST_SLIDER, IN_CAR_SLIDER, AMBIENT_SLIDER };
    ScreenEngineBlock& e = ScreenEngineState;
    GameRecord& r = *Record;
    StartPage();
    MenuButton* cdmode = PageButton("sound_cdmode");
    MenuButton* vol1 = PageButton("sound_vol1");
    MenuButton* vol2 = PageButton("sound_vol2");
    MenuButton* vol3 = PageButton("sound_vol3");
    MenuButton* mode = PageButton("sound_mode");
    MenuButton* cd = PageButton("sound_cd");
    if (e.Entering) {
        PreviewRamp[0] = PreviewRamp[1] = PreviewRamp[2] = 0;
        PreviewPanAngle = 0;
        SetSliderValue(&InCarVolumeSlider, r.InCarVolume);
        SetSliderValue(&AmbientVolumeSlider, r.AmbientVolume);
        SoundPreviewFrames = 0;
        // The source that isn't chosen is muted before the chosen one gets its volume; with
        // neither chosen both are muted.
        if (r.CdMode == CD_MODE_COMMENTARY) {
            FrontEndSound.SetCDVolume(0);
            FrontEndSound.SetCommentaryVolume(Level(r.CommentaryVolume));
        } else if (r.CdMode == CD_MODE_MUSIC) {
            FrontEndSound.SetCommentaryVolume(0);
            FrontEndSound.SetCDVolume(Level(r.MusicVolume));
        } else {
            FrontEndSound.SetCommentaryVolume(0);
            FrontEndSound.SetCDVolume(0);
        }
    }

    const MenuButton* selected = SelectedButton();
    // The null test keeps a button missing from the script from matching an empty selection.
    const auto is = [selected](const MenuButton* b) { return b != nullptr && selected == b; };
    const Preview preview = is(vol2)   ? Preview::InCar
                            : is(vol3) ? Preview::Ambient
                            : is(mode) ? Preview::EffectMode
                                       : Preview::Off;
    // A row without a preview silences it on its first frame.
    if (preview == Preview::Off) e.SoundPreview = 0;
    // Runs after the flag is cleared, so leaving a preview row stops the voices on the same frame;
    // a newly selected row starts them on the next, once RunPreview has raised the flag.
    EffectPreviewStep();
    if (r.CdMode == CD_MODE_MUSIC) {
        // One slider serves both music and commentary, so it is loaded from the record every frame
        // and follows a change of source at once.
        SetSliderValue(&MusicVolumeSlider, r.MusicVolume);
    } else if (r.CdMode == CD_MODE_COMMENTARY) {
        SetSliderValue(&MusicVolumeSlider, r.CommentaryVolume);
    } else {
        SetSliderValue(&MusicVolumeSlider, 0);
    }
    EnableButton(vol1, r.CdMode == CD_MODE_MUSIC || r.CdMode == CD_MODE_COMMENTARY);
    if (r.CdMode == CD_MODE_COMMENTARY) CommentaryPreviewStep();

    const bool volumeRows = is(cdmode) || is(vol1) || is(vol2) || is(vol3);

    // The title and the source (or effect-mode) line with its arrows.
    ShowTitleText(TITLE,
                  Text(volumeRows ? 122
                       : is(mode) ? 127
                       : is(cd)   ? 132
                                  : 189),
                  414, 46, WIDGET_BRIGHT);
    if (volumeRows) {
        // A value above 2 is shown as source 0, which keeps the text index within 119 to 121.
        const uint8_t source = r.CdMode <= CD_MODE_COMMENTARY ? r.CdMode : 0;
        ShowText(SOURCE_LINE, Text(119 + source), 414, 65, is(cdmode) ? WIDGET_BRIGHT : WIDGET_MID);
        // The right arrow stands as far from the centre as the left one, so that the longest
        // source keeps clear of both.
        ShowArrows(SOURCE_ARROWS, 276, 536, 63, 10, is(cdmode),
                   is(cdmode) ? WIDGET_MID : WIDGET_DIM);
    } else if (is(mode)) {
        ShowText(SOURCE_LINE, Text(EffectModeText(r.EffectMode)), 414, 65, WIDGET_BRIGHT);
        // The arrow pictures change at the ends: mode 1 draws "POINTLOV" with "POINTRON", mode 5
        // "POINTLON" with "POINTROV".
        ShowArrows(SOURCE_ARROWS, 288, 514, 63, 10, true, WIDGET_MID,
                   r.EffectMode <= 1 ? "POINTLOV" : "POINTLON",
                   r.EffectMode >= 5 ? "POINTROV" : "POINTRON");
    } else {
        // A slot keeps what it last showed, so the old line is replaced by a space and the arrows
        // are moved off screen.
        ShowText(SOURCE_LINE, " ", 414, 65, WIDGET_DIM);
        ShowArrows(SOURCE_ARROWS, OFF_SCREEN, OFF_SCREEN, 63, 10, false, WIDGET_DIM);
    }

    // The three volume lines.
    const auto line = [&](bool row) { return volumeRows && row ? WIDGET_BRIGHT : WIDGET_DIM; };
    if (volumeRows) {
        if (r.CdMode == CD_MODE_MUSIC) {
            VolumeLine(VOLUME_LINE, 360, 102, line(is(vol1)), Text(123), r.MusicVolume);
        } else if (r.CdMode == CD_MODE_COMMENTARY) {
            VolumeLine(VOLUME_LINE, 340, 102, line(is(vol1)), Text(124), r.CommentaryVolume);
        } else {
            ShowText(VOLUME_LINE, " ", 360, 102, WIDGET_DIM);
        }
        VolumeLine(IN_CAR_LINE, 360, 133, line(is(vol2)), Text(125), r.InCarVolume);
        VolumeLine(AMBIENT_LINE, 355, 166, line(is(vol3)), Text(126), r.AmbientVolume);
        ShowSlider(FIRST_SLIDER, &MusicVolumeSlider, 319, 85, is(vol1) && r.CdMode != 0);
        ShowSlider(IN_CAR_SLIDER, &InCarVolumeSlider, 319, 117, is(vol2));
        ShowSlider(AMBIENT_SLIDER, &AmbientVolumeSlider, 319, 149, is(vol3));
    } else {
        ShowText(VOLUME_LINE, " ", 360, 102, WIDGET_DIM);
        ShowText(IN_CAR_LINE, " ", 360, 133, WIDGET_DIM);
        ShowText(AMBIENT_LINE, " ", 355, 166, WIDGET_DIM);
        FreeSlider(&MusicVolumeSlider);
        FreeSlider(&InCarVolumeSlider);
        FreeSlider(&AmbientVolumeSlider);
        // Each slot remembers the slider it showed, so it is given null once the sliders are
        // freed.
        for (int32_t s = FIRST_SLIDER; s <= AMBIENT_SLIDER; ++s)
            ShowSlider(s, nullptr, 0, 0, false);
    }

    // The pictures of the lower rows.
    if (is(mode)) {
        ShowPicture(MODE_PICTURE, EffectModePicture(r.EffectMode), 319, 85, 4, WIDGET_BRIGHT);
    } else {
        ShowPicture(MODE_PICTURE, EffectModePicture(r.EffectMode), OFF_SCREEN, 85, 4, WIDGET_DIM);
    }
    // The car is the picture for the remaining selections; with the CD button selected, the CD
    // picture is shown as well.
    const bool carShown = !volumeRows && !is(mode);
    ShowPicture(CAR_PICTURE, "CARA", carShown ? 319 : OFF_SCREEN, 85, 4, WIDGET_MID);
    ShowPicture(CD_PICTURE, "CDA", is(cd) ? 350 : OFF_SCREEN, 92, 8, WIDGET_BRIGHT);

    RunPreview(preview);

    if (is(mode) || is(cd) || !volumeRows) {
        ShowPanelBox(0, true, 82, 52, 196, 80);
    } else {
        ShowPanelBox(0, true, OFF_SCREEN, 52, 196, 80);
    }
    // The count of 4 takes in entries 0 to 3, so the unused last one is blanked to keep out a box
    // left by another screen.
    PanelBoxes[3] = PanelBox{};
    DrawPanelFrames();
    SetPanelBoxCount(4);

    // The countdown shared with the CD player page runs on every frame here, whatever the source.
    if (CdPlayDelay != 0) --CdPlayDelay;
}
