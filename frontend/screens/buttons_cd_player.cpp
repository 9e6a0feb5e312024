// The button functions of the CD player screen and the play order it leaves in the record.
#include <cstdlib>

#include "frontend/content/content_tables.h"
#include "frontend/engine/front_end_sound.h"
#include "frontend/engine/menu_script.h"
#include "frontend/engine/screen_engine.h"
#include "frontend/screens/button_functions.h"
#include "frontend/screens/button_steps.h"
#include "frontend/screens/sound_pages.h"
#include "platform/game_record.h"
#include "platform/input_tick.h"

namespace {

// Runs the CD page: one window scrolls over the track list, another over the player's own
// programme, and button events step their cursors, play, pause or stop music, and edit the
// programme. The cursors, window tops, loaded track and player state are shared globals, and each
// step moves the window only when the cursor would leave it. The track cursor counts from 0, while
// the programme cursor counts from 1, with 0 for an empty programme. Edits reach the record's play
// list only when BuildCdPlayOrder runs, which leaving the page does.
constexpr uint8_t PLAY_RANDOM = 1;
constexpr uint8_t PLAY_PROGRAMMED = 2;
constexpr int32_t LAST_TRACK = MUSIC_COUNT - 1;
constexpr int32_t VISIBLE_ROWS = 5;
constexpr int32_t PITCH_ADDED = 255;
constexpr int32_t PITCH_REMOVED = 212;
constexpr int32_t RECENT_DRAWS = 6;  // a shuffled number is not drawn again this soon

// The icon shows what the next press will do, so it is the pause icon while music plays.
void ShowPlayIcon(const char* icon) {
    SetButtonIcon("scr_cdplay", "cdplay_play", icon);
}

// Events 1 and 2 of the track list's buttons: the cursor moves one row, the window with it.
void StepTrackCursor(uint32_t event) {
    if (event == MENU_EVENT_LEFT) {
        if (CdTrackCursor == 0) {
            StepRefused(event);
            return;
        }
        // Tested before the cursor moves: a cursor on the top row takes the window up with it.
        if (CdTrackCursor == CdTrackTop) --CdTrackTop;
        --CdTrackCursor;
        StepMade(event);
    } else if (event == MENU_EVENT_RIGHT) {
        if (CdTrackCursor >= LAST_TRACK) {
            StepRefused(event);
            return;
        }
        // The bottom row is top + 4. With top 3 and cursor 7, a right step gives top 4 and cursor
        // 8.
        if (CdTrackCursor == CdTrackTop + VISIBLE_ROWS - 1) ++CdTrackTop;
        ++CdTrackCursor;
        StepMade(event);
    }
}

void PlayCursorTrack() {
    FrontEndSound.PlayMusicTrackSingle(CdTrackCursor);
    // cdplay_play compares this with the cursor to tell a pause or resume from a new track.
    CdLoadedTrack = CdTrackCursor;
}

// The play list in order: 0 to 11 and the end.
void WriteInOrder(int8_t* list) {
    for (int32_t i = 0; i < MUSIC_COUNT; ++i) list[i] = static_cast<int8_t>(i);
    list[MUSIC_COUNT] = PLAY_LIST_END;
}

// Takes entry `index` out of a pool of `size` numbers.
int8_t TakeFromPool(int8_t* pool, int32_t& size, int32_t index) {
    const int8_t taken = pool[index];
    for (int32_t i = index; i + 1 < size; ++i) pool[i] = pool[i + 1];
    --size;
    return taken;
}

// Looks back over at most the last six entries of the list, or fewer while it is shorter.
bool DrawnRecently(const int8_t* list, int32_t count, int8_t number) {
    for (int32_t i = count - 1; i >= 0 && i >= count - RECENT_DRAWS; --i) {
        if (list[i] == number) return true;
    }
    return false;
}

// Two shuffled passes over the twelve numbers. The C library's generator makes the order: it is
// this machine's own choice, which nothing shared with a linked machine depends on.
void WriteShuffled(int8_t* list) {
    // Keeping m below 65536 keeps its product with a rand() value well inside 64 bits.
    const int64_t m = TickCount.load() % 65536;
    int32_t count = 0;
    int8_t pool[MUSIC_COUNT];
    int32_t size = MUSIC_COUNT;
    for (int32_t i = 0; i < MUSIC_COUNT; ++i) pool[i] = static_cast<int8_t>(i);
    while (size - 1 >= 1) {
        const int32_t n = size - 1;
        list[count++] = TakeFromPool(pool, size, static_cast<int32_t>(std::rand() * m % n));
    }
    // The loop stops at one number, so n is never zero as a divisor; the one left over is added
    // without a draw.
    list[count++] = pool[0];

    size = MUSIC_COUNT;
    for (int32_t i = 0; i < MUSIC_COUNT; ++i) pool[i] = static_cast<int8_t>(LAST_TRACK - i);
    while (size - 1 >= 1) {
        const int32_t n = size - 1;
        // When every number that can be drawn was drawn just before, the draw stands.
        bool anyFresh = false;
        // Without this test the redraw loop below could never end if all candidates were recent.
        // The list still holds the first pass, so the check also spans the join of the two passes.
        for (int32_t i = 0; i < n; ++i) anyFresh = anyFresh || !DrawnRecently(list, count, pool[i]);
        int32_t index = 0;
        do {
            const int64_t r1 = std::rand();
            const int64_t r2 = std::rand();
            // When m is a multiple of n the first term is always 0 modulo n; r2 % 11 still reaches
            // every index, as n is at most 11, so the redraws can find a fresh number.
            index = static_cast<int32_t>((r1 * m + r2 % 11) % n);
        } while (anyFresh && DrawnRecently(list, count, pool[index]));
        list[count++] = TakeFromPool(pool, size, index);
    }
    list[count++] = pool[0];
    list[count] = PLAY_LIST_END;
}

}  // namespace

void BuildCdPlayOrder() {
    GameRecord& r = *Record;
    int8_t* list = r.CdPlayList;
    // Clears the whole list first, so no entry of a longer, earlier order remains after the new
    // end.
    for (int32_t i = 0; i < CD_PLAY_LIST_LENGTH; ++i) list[i] = PLAY_LIST_END;
    if (r.CdPlayMode == PLAY_RANDOM) {
        WriteShuffled(list);
    } else if (r.CdPlayMode == PLAY_PROGRAMMED && CdProgramLength > 0) {
        const int32_t length = CdProgramLength < CD_PROGRAM_MAX ? CdProgramLength : CD_PROGRAM_MAX;
        for (int32_t i = 0; i < length; ++i) list[i] = CdProgram[i];
        list[length] = PLAY_LIST_END;
    } else {
        WriteInOrder(list);
    }
}

void cdplay_slct(uint32_t event, uint32_t, uint32_t) {
    StepTrackCursor(event);
}

void cdplay_play(uint32_t event, uint32_t, uint32_t) {
    if (event != MENU_EVENT_SELECT) {
        StepTrackCursor(event);
        return;
    }
    // Presses are ignored while the delay runs.
    if (CdPlayDelay != 0) return;
    if (CdPlayerState == CD_PLAYING && CdTrackCursor == CdLoadedTrack) {
        FrontEndSound.PauseCDAudio();
        CdPlayerState = CD_PAUSED;
        ShowPlayIcon("icn_cdplay_play");
        return;
    }
    if (CdPlayerState == CD_PAUSED && CdTrackCursor == CdLoadedTrack) {
        FrontEndSound.ResumeCDAudio();
    } else {
        // Reached from stopped, or when the cursor has moved off the loaded track, even while that
        // one plays or is paused.
        PlayCursorTrack();
    }
    CdPlayerState = CD_PLAYING;
    ShowPlayIcon("icn_cdplay_pause");
}

void cdplay_stop(uint32_t, uint32_t, uint32_t) {
    if (CdPlayerState == CD_STOPPED) return;
    FrontEndSound.StopCDAudio();
    ShowPlayIcon("icn_cdplay_play");
    CdPlayerState = CD_STOPPED;
}

void cdplay_mode(uint32_t event, uint32_t, uint32_t) {
    uint8_t& mode = Record->CdPlayMode;
    if (event == MENU_EVENT_LEFT) {
        if (mode == 0) {
            FrontEndSound.PlayRefuseSound(PAN_LEFT);
            return;
        }
        // A stored mode above 2 comes back into range: 7 steps to 2, while 2 steps to 1.
        mode = static_cast<uint8_t>(mode > PLAY_PROGRAMMED ? PLAY_PROGRAMMED : mode - 1);
        StepMade(event);
    } else if (event == MENU_EVENT_RIGHT) {
        if (mode >= PLAY_PROGRAMMED) {
            FrontEndSound.PlayRefuseSound(PAN_LEFT);
            return;
        }
        ++mode;
        StepMade(event);
    }
}

void cdplay_add(uint32_t event, uint32_t, uint32_t) {
    if (event != MENU_EVENT_SELECT) {
        StepTrackCursor(event);
        return;
    }
    if (CdProgramLength >= CD_PROGRAM_MAX || CdProgramCursor > CdProgramLength) {
        FrontEndSound.PlayRefuseSound(PAN_MIDDLE);
        return;
    }
    // In after the selected entry; the later ones move down.
    for (int32_t i = CdProgramLength; i > CdProgramCursor; --i) CdProgram[i] = CdProgram[i - 1];
    CdProgram[CdProgramCursor] = static_cast<int8_t>(CdTrackCursor);
    ++CdProgramCursor;
    ++CdProgramLength;
    // The cursor has just moved down one, so moving the window too keeps it on the same row.
    if (CdProgramCursor > VISIBLE_ROWS) ++CdProgramTop;
    RestartVoice(VOICE_FE_BEEP, PITCH_ADDED);
}

void cdplay_del(uint32_t event, uint32_t, uint32_t) {
    if (event == MENU_EVENT_LEFT) {
        if (CdProgramCursor <= 1) {
            StepRefused(event);
            return;
        }
        if (CdProgramCursor == CdProgramTop + 1) --CdProgramTop;
        --CdProgramCursor;
        StepMade(event);
    } else if (event == MENU_EVENT_RIGHT) {
        if (CdProgramCursor >= CdProgramLength) {
            StepRefused(event);
            return;
        }
        if (CdProgramCursor == CdProgramTop + VISIBLE_ROWS) ++CdProgramTop;
        ++CdProgramCursor;
        StepMade(event);
    } else if (event == MENU_EVENT_SELECT) {
        if (CdProgramLength == 0 || CdProgramCursor == 0 || CdProgramCursor > CdProgramLength) {
            FrontEndSound.PlayRefuseSound(PAN_MIDDLE);
            return;
        }
        const int32_t removed = CdProgramCursor - 1;
        for (int32_t i = removed; i + 1 < CdProgramLength; ++i) CdProgram[i] = CdProgram[i + 1];
        CdProgram[CdProgramLength - 1] = PLAY_LIST_END;
        --CdProgramLength;
        // The cursor keeps its place, which selects the entry that followed; after removing the
        // last one it steps back, reaching 0 when the programme is empty.
        if (CdProgramCursor > CdProgramLength)
            CdProgramCursor = static_cast<uint8_t>(CdProgramLength);
        const int32_t length = CdProgramLength, cursor = CdProgramCursor;
        if (cursor < VISIBLE_ROWS + 1) {
            CdProgramTop = 0;
        } else if (length - cursor < VISIBLE_ROWS && length - CdProgramTop < VISIBLE_ROWS &&
                   CdProgramTop > 0) {
            --CdProgramTop;
        }
        RestartVoice(VOICE_FE_BEEP, PITCH_REMOVED);
    }
}

void cdplay_exit(uint32_t event, uint32_t param1, uint32_t param2) {
    // Built here because edits to the mode and programme do not touch the record's play list
    // themselves.
    BuildCdPlayOrder();
    ShowPlayIcon("icn_cdplay_play");
    CdPlayerState = CD_STOPPED;
    // The menu music goes on where the page stopped it; left before the page took the CD over,
    // it never stopped.
    if (CdFadeLevel == -1) {
        FrontEndSound.StopCDAudio();
        FrontEndSound.ResumePreservedCDAudio();
        FrontEndSound.SetCDVolume(0);
    }
    menu_return(event, param1, param2);
}
