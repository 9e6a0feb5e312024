// The button functions of the home, rules, game-type, set-up, team, circuit, session, options,
// controller, sound and CD-player screens. For now those that lead from screen to screen and
// start races act; the ones that change the set-up are still empty.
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

void home_link(uint32_t, uint32_t, uint32_t) {}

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

void car_gears(uint32_t, uint32_t, uint32_t) {}
void car_steer(uint32_t, uint32_t, uint32_t) {}
void car_dforce(uint32_t, uint32_t, uint32_t) {}
void car_brakes(uint32_t, uint32_t, uint32_t) {}
void car_fuel(uint32_t, uint32_t, uint32_t) {}
void rsetup_wthr(uint32_t, uint32_t, uint32_t) {}
void rsetup_tyres(uint32_t, uint32_t, uint32_t) {}
void rsetup_dmge(uint32_t, uint32_t, uint32_t) {}
void rsetup_boost(uint32_t, uint32_t, uint32_t) {}
void rsetup_order(uint32_t, uint32_t, uint32_t) {}
void rsetup_laps(uint32_t, uint32_t, uint32_t) {}
void gopt_skill(uint32_t, uint32_t, uint32_t) {}
void gopt_rounds(uint32_t, uint32_t, uint32_t) {}
void gopt_grid(uint32_t, uint32_t, uint32_t) {}

void gopt_cont(uint32_t, uint32_t, uint32_t) {
    const GameRecord& r = *Record;
    const bool both = r.TwoPlayer == 1 || (r.Duel == 1 && r.GameType != 2);
    ChangeTo(both ? "scr_team2" : "scr_team1");
}

void team1_team(uint32_t, uint32_t, uint32_t) {}
void team1_driver(uint32_t, uint32_t, uint32_t) {}

void team1_cont(uint32_t, uint32_t, uint32_t) {
    LeaveTeamScreen();
}

void team2_driver1(uint32_t, uint32_t, uint32_t) {}
void team2_driver2(uint32_t, uint32_t, uint32_t) {}

void team2_cont(uint32_t, uint32_t, uint32_t) {
    LeaveTeamScreen();
}

void circuit_track(uint32_t, uint32_t, uint32_t) {}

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

void ctrl_config(uint32_t, uint32_t, uint32_t) {}
void ctrl_unused(uint32_t, uint32_t, uint32_t) {}
void ctrl_type(uint32_t, uint32_t, uint32_t) {}
void sound_cdmode(uint32_t, uint32_t, uint32_t) {}
void sound_vol1(uint32_t, uint32_t, uint32_t) {}
void sound_vol2(uint32_t, uint32_t, uint32_t) {}
void sound_vol3(uint32_t, uint32_t, uint32_t) {}
void sound_mode(uint32_t, uint32_t, uint32_t) {}

void sound_cd(uint32_t, uint32_t, uint32_t) {
    ChangeTo("scr_cdplay");
}

void sound_exit(uint32_t event, uint32_t param1, uint32_t param2) {
    menu_return(event, param1, param2);
}

void cdplay_slct(uint32_t, uint32_t, uint32_t) {}
void cdplay_play(uint32_t, uint32_t, uint32_t) {}
void cdplay_stop(uint32_t, uint32_t, uint32_t) {}
void cdplay_mode(uint32_t, uint32_t, uint32_t) {}
void cdplay_add(uint32_t, uint32_t, uint32_t) {}
void cdplay_del(uint32_t, uint32_t, uint32_t) {}

void cdplay_exit(uint32_t event, uint32_t param1, uint32_t param2) {
    menu_return(event, param1, param2);
}
