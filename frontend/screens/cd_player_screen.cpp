// The CD player screen: the twelve titles of the game's music, the player's state, the play
// order and the programme, and the hand-over of the CD between the menu music and the player.
#include "frontend/content/content_tables.h"
#include "frontend/engine/front_end_sound.h"
#include "frontend/engine/screen_engine.h"
#include "frontend/screens/page_objects.h"
#include "frontend/screens/screen_functions.h"
#include "frontend/screens/sound_pages.h"
#include "platform/game_record.h"

// Redraws the whole CD page from the player's state on each update and passes the CD between the
// menu music and the player as the page slides. update_cdplay resets the loaded track on entry,
// runs HandOver, then fills the text slots, arrows and boxes. CdFadeLevel carries the fade from
// one call to the next: 0 to 255 while it moves, -1 once the player has the CD. The play mode,
// cursors and programme are only read here, not changed.
int32_t CdFadeLevel = 0;

namespace {

constexpr uint8_t CD_MODE_MUSIC = 1;
constexpr uint8_t PLAY_RANDOM = 1;
constexpr uint8_t PLAY_PROGRAMMED = 2;
constexpr uint8_t NO_TRACK = 255;
// At 8 a call, a full fade from 255 takes 32 calls.
constexpr int32_t FADE_STEP = 8;
constexpr int32_t ROWS = 5;
// No real level is negative, so -1 can mark the hand-over as done.
constexpr int32_t HAND_OVER_DONE = -1;

// The menu music fades out while the page slides in and back in while it slides out; once the
// page has settled the music stops (its place kept) and the player has the CD at full volume.
void HandOver() {
    const ScreenEngineBlock& e = ScreenEngineState;
    const GameRecord& r = *Record;
    const bool fromCd = r.CdMode == CD_MODE_MUSIC;
    if (e.Entering != 0 || e.SlideIn != 0) {
        if (fromCd) {
            // Levels of 7 or less go straight to 0, so the subtraction cannot pass below it: 255
            // ends 15, 7, 0.
            CdFadeLevel = CdFadeLevel > FADE_STEP - 1 ? CdFadeLevel - FADE_STEP : 0;
            FrontEndSound.SetCDVolume(CdFadeLevel);
        } else {
            CdFadeLevel = 0;
        }
    } else if (e.SlideOut != 0) {
        if (fromCd) {
            const int32_t level = r.MusicVolume * 255 / 100;
            // After a hand-over the level is still -1; it counts as silence, so the music comes
            // back from 0.
            const int32_t from = CdFadeLevel < 0 ? 0 : CdFadeLevel;
            // The last step lands exactly on the target instead of overshooting. For a volume of
            // 80 the target is 204: from 196 a step of 8 reaches it, and from 197 it is set
            // directly.
            CdFadeLevel = from < level - (FADE_STEP - 1) ? from + FADE_STEP : level;
            FrontEndSound.SetCDVolume(CdFadeLevel);
        } else {
            CdFadeLevel = 0;
        }
    } else if (CdFadeLevel != HAND_OVER_DONE) {
        // Marking it done first means the stop happens once, not on every call while the page
        // rests. The slide-out sets a level of 0 or more again, which arms it for the next visit.
        CdFadeLevel = HAND_OVER_DONE;
        // The position has to be kept before the audio stops. The volume then goes to full because
        // the fade left it at 0.
        FrontEndSound.PreserveCDPosition();
        FrontEndSound.StopCDAudio();
        FrontEndSound.SetCDVolume(255);
    }
}

// Numbers outside the list give a space, which covers an empty loaded track, end marks in the
// programme and window rows past the last title.
const char* TitleOf(int32_t music) {
    return music >= 0 && music < MUSIC_COUNT ? MusicTitles[music] : " ";
}

const char* ArtistOf(int32_t music) {
    return music >= 0 && music < MUSIC_COUNT ? MusicArtists[music] : " ";
}

}  // namespace

void update_cdplay(uint32_t, uint32_t, uint32_t) {
    // The row groups take five slots each: titles 3 to 7, artists 8 to 12, then the programme's 13
    // to 17 and 18 to 22. Changing ROWS moves all the later groups.
    enum : int32_t {
        TITLE,
        STATUS_LINE,
        ORDER_LINE,
        TRACK_TITLES,
        TRACK_ARTISTS = TRACK_TITLES + ROWS,
        PROGRAM_TITLES = TRACK_ARTISTS + ROWS,
        PROGRAM_ARTISTS = PROGRAM_TITLES + ROWS,
    };
    enum : int32_t { TRACK_ARROWS = 0, ORDER_ARROWS = 2 };
    const ScreenEngineBlock& e = ScreenEngineState;
    const GameRecord& r = *Record;
    StartPage();
    MenuButton* slct = PageButton("cdplay_slct");
    MenuButton* play = PageButton("cdplay_play");
    MenuButton* mode = PageButton("cdplay_mode");
    MenuButton* add = PageButton("cdplay_add");
    MenuButton* del = PageButton("cdplay_del");
    MenuButton* exit = PageButton("cdplay_exit");
    if (e.Entering) {
        // Both values must be set before HandOver, which takes the first fade step in this same
        // call.
        CdLoadedTrack = NO_TRACK;
        // The fade starts from the music's own level, so that it is heard going down.
        CdFadeLevel = r.CdMode == CD_MODE_MUSIC ? r.MusicVolume * 255 / 100 : 0;
    }

    HandOver();
    EnableButton(add, r.CdPlayMode == PLAY_PROGRAMMED);
    EnableButton(del, r.CdPlayMode == PLAY_PROGRAMMED);

    const MenuButton* selected = SelectedButton();
    // The null test matters when nothing is selected: a button that was not found would otherwise
    // equal the null selection.
    const auto is = [selected](const MenuButton* b) { return b != nullptr && selected == b; };
    const bool onTracks = is(slct) || is(play);
    const bool onMode = is(mode);
    const bool onProgram = is(add) || is(del);

    ShowTitleText(TITLE, Text(132), 414, 46, WIDGET_BRIGHT);

    // The player's state: paused, stopped, or the title playing.
    const bool stopped = CdPlayerState == CD_STOPPED || CdLoadedTrack == NO_TRACK;
    // The line pulses only for a loaded track that is not stopped. With the selection on the
    // programme or exit buttons it drops to the middle shade in either case.
    uint16_t statusMode = stopped ? WIDGET_BRIGHT : WIDGET_PULSE;
    if (onProgram || is(exit)) statusMode = WIDGET_MID;
    // Paused is tested before stopped, so a paused player with no loaded track still reads as
    // paused.
    if (CdPlayerState == CD_PAUSED) {
        ShowText(STATUS_LINE, Text(133), 414, 59, statusMode);
    } else if (stopped) {
        ShowText(STATUS_LINE, Text(134), 414, 59, statusMode);
    } else {
        ShowTextF(STATUS_LINE, 414, 59, statusMode, "%s", TitleOf(CdLoadedTrack));
    }

    const int32_t order = r.CdPlayMode == PLAY_PROGRAMMED ? 183
                          : r.CdPlayMode == PLAY_RANDOM   ? 184
                                                          : 185;
    ShowText(ORDER_LINE, Text(order), 414, 119,
             onMode      ? WIDGET_PULSE
             : onProgram ? WIDGET_BRIGHT
                         : WIDGET_MID);

    // The track window.
    for (int32_t i = 0; i < ROWS; ++i) {
        const int32_t music = CdTrackTop + i;
        const bool cursor = music == CdTrackCursor;
        const int32_t y = 73 + 8 * i;
        ShowText(TRACK_TITLES + i, TitleOf(music), 286, y, cursor ? WIDGET_BRIGHT : WIDGET_DIM,
                 MenuFont, ALIGN_LEFT);
        ShowText(TRACK_ARTISTS + i, ArtistOf(music), 450, y, cursor ? WIDGET_MID : WIDGET_DIM,
                 MenuFont, ALIGN_LEFT);
    }

    // The programme window: the entry just before the insertion point is lit.
    for (int32_t i = 0; i < ROWS; ++i) {
        const int32_t y = 129 + 8 * i;
        // The insertion point lies after the lit entry, hence the -1. With cursor 3 and top 1, row
        // 1 is lit; with cursor equal to top, no row is.
        const bool lit = i == CdProgramCursor - CdProgramTop - 1;
        const char* title = " ";
        const char* artist = " ";
        bool centred = false;
        if (r.CdPlayMode == PLAY_PROGRAMMED) {
            // Up to cursor 5 only rows below the programme's length are filled. From 6 on every
            // row is read, with the list length as the bound and TitleOf blanking what is no music
            // number.
            const bool entry = CdProgramCursor >= 6 || i < CdProgramLength;
            const int32_t at = CdProgramTop + i;
            if (entry && at < CD_PLAY_LIST_LENGTH) {
                title = TitleOf(CdProgram[at]);
                artist = ArtistOf(CdProgram[at]);
            } else if (CdProgramLength == 0 && i == 2) {
                // An empty programme shows a note in the middle row of the five; outside
                // programmed mode another text takes the same place.
                title = Text(135);
                centred = true;
            }
        } else if (i == 2) {
            title = Text(136);
            centred = true;
        }
        if (centred) {
            ShowText(PROGRAM_TITLES + i, title, 414, y, WIDGET_MID);
        } else {
            ShowText(PROGRAM_TITLES + i, title, 286, y, lit ? WIDGET_BRIGHT : WIDGET_DIM, MenuFont,
                     ALIGN_LEFT);
        }
        ShowText(PROGRAM_ARTISTS + i, artist, 450, y, lit && !centred ? WIDGET_MID : WIDGET_DIM,
                 MenuFont, ALIGN_LEFT);
    }

    ShowArrows(TRACK_ARROWS, 293, 510, 57, 10, onTracks, onTracks ? WIDGET_MID : WIDGET_DIM);
    ShowArrows(ORDER_ARROWS, 293, 510, 117, 10, onMode, onMode ? WIDGET_MID : WIDGET_DIM);

    ShowPanelBox(0, true, 44, 40, 270, 46);
    ShowPanelBox(3, true, 44, 97, 270, 46);
    // Box 4 lies within the count of five set below, so it is cleared to keep an older page's box
    // from staying.
    PanelBoxes[4] = PanelBox{};
    DrawPanelFrames();
    SetPanelBoxCount(5);

    // Counts down once per update and rests at 0; without the test it would wrap or go negative.
    if (CdPlayDelay != 0) --CdPlayDelay;
}
