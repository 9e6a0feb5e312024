// The button functions of the home, rules, game-type, set-up, team, circuit, session, options,
// controller, sound and CD-player screens that lead from screen to screen and start races; the
// ones that change the set-up are in buttons_*.cpp.
#include "frontend/screens/button_functions.h"
#include "frontend/content/record_fields.h"
#include "frontend/engine/front_end_sound.h"
#include "frontend/engine/menu_script.h"
#include "frontend/engine/screen_engine.h"
#include "platform/control_words.h"
#include "platform/game_record.h"
#include "platform/link.h"

namespace {

// Forward to the named screen.
void ChangeTo(const char* screen) {
    menu_change(MENU_EVENT_SELECT, static_cast<uint32_t>(FindSymbolNumber(screen)) & 0xFF, 0);
}

// The rules buttons: the driving aids follow the rules unless the player's own set-up is kept
// and the rules stay the same.
void ChooseRules(uint8_t arcade) {
    GameRecord& r = *Record;
    const uint8_t aids = arcade;
    if (!ScreenEngineState.SetupKept || r.ArcadeMode != arcade) {
        r.Steer[0] = r.Steer[1] = aids;
        r.Brakes[0] = r.Brakes[1] = aids;
    }
    if (r.ArcadeMode != arcade) ScreenEngineState.SetupKept = 0;
    r.ArcadeMode = arcade;
    ChangeTo("scr_gtype");
}

void ChooseGameType(uint8_t type) {
    Record->GameType = type;
    ChangeTo("scr_goptions");
}

// The way on from the team screens: the circuit for a single race, else the sessions with the
// series' circuit order.
void LeaveTeamScreen() {
    GameRecord& r = *Record;
    if (r.GameType == 0) {
        if (r.Track == TRACK_NONE) r.Track = 0;
        ChangeTo("scr_circuit");
        return;
    }
    r.Track = (r.GameType == 2 || r.Order != 0) ? TRACK_NONE : 0;
    ChangeTo("scr_qualify");
}

}  // namespace

void home_single(uint32_t, uint32_t, uint32_t) {
    Record->TwoPlayer = 0;
    ChangeTo("scr_mode");
}

void home_quick(uint32_t, uint32_t, uint32_t) {
    StartRaceFromButton(RaceStartButton::Quick);
}

void home_resume(uint32_t, uint32_t, uint32_t) {
    StartRaceFromButton(RaceStartButton::Resume);
}

void home_quit(uint32_t, uint32_t, uint32_t) {
    QuitPrompt = 1;
}

void mode_arc(uint32_t, uint32_t, uint32_t) {
    ChooseRules(1);
}

void mode_gp(uint32_t, uint32_t, uint32_t) {
    ChooseRules(0);
}

void mode_exit(uint32_t event, uint32_t param1, uint32_t param2) {
    if (Link.link == 1) {
        GiveUpLink("\nLink Fatally wounded.");
        ScreenEngineState.LinkState = 3;
    }
    menu_return(event, param1, param2);
}

void gtype_single(uint32_t, uint32_t, uint32_t) {
    ChooseGameType(0);
}

void gtype_champ(uint32_t, uint32_t, uint32_t) {
    ChooseGameType(1);
}

void gtype_ladder(uint32_t, uint32_t, uint32_t) {
    ChooseGameType(2);
}

void gopt_cont(uint32_t, uint32_t, uint32_t) {
    const GameRecord& r = *Record;
    const bool both = r.TwoPlayer == 1 || (r.Duel == 1 && r.GameType != 2);
    ChangeTo(both ? "scr_team2" : "scr_team1");
}

void team1_cont(uint32_t, uint32_t, uint32_t) {
    LeaveTeamScreen();
}

void team2_cont(uint32_t, uint32_t, uint32_t) {
    LeaveTeamScreen();
}

void qualify_race(uint32_t, uint32_t, uint32_t) {
    StartRaceFromButton(RaceStartButton::Race);
}

void qualify_qual(uint32_t, uint32_t, uint32_t) {
    StartRaceFromButton(RaceStartButton::Qualifying);
}

void qualify_prac(uint32_t, uint32_t, uint32_t) {
    StartRaceFromButton(RaceStartButton::Practice);
}

void opts_file(uint32_t, uint32_t, uint32_t) {
    ChangeTo("scr_file");
}

void opts_cred(uint32_t, uint32_t, uint32_t) {
    Quit = 1;
    NextRun = NEXT_RUN_CREDITS;
}

void ctrl_unused(uint32_t, uint32_t, uint32_t) {}
