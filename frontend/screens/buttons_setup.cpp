// The button functions of the car set-up, race set-up, game options, team and circuit screens:
// each writes the player's choice into the record.
#include "frontend/content/content_tables.h"
#include "frontend/engine/screen_engine.h"
#include "frontend/engine/sliders.h"
#include "frontend/screens/button_functions.h"
#include "frontend/screens/button_steps.h"
#include "platform/game_record.h"

namespace {

// Steps the set-up values on left and right, with IsStep keeping other events out. On/off values
// go through ToggleStep, ranged ones through SliderStep with their own bounds, and cyclic ones
// wrap in place. Toggles and cycles report through StepMade, whereas the slider handlers only
// store what the slider returns. Car values are written to both entries of their arrays. Driver
// and team are kept matched from either side: team1_team takes the driver from the new team, and
// the two-player steps take the team from the new driver.
bool IsStep(uint32_t event) {
    return event == MENU_EVENT_LEFT || event == MENU_EVENT_RIGHT;
}

// Any non-zero value counts as on, so a stored 7 becomes 0 and then 1.
uint8_t Toggled(uint8_t value) {
    return value == 0 ? 1 : 0;
}

// Toggles each of the values on a step.
template <typename... Fields>
void ToggleStep(uint32_t event, Fields&... fields) {
    // Each field flips from its own value, so a pair holding 0 and 1 becomes 1 and 0. StepMade
    // runs once, however many fields are given.
    if (!IsStep(event)) return;
    ((fields = Toggled(fields)), ...);
    StepMade(event);
}

// A slider step of one (left down, right up) within [low, high]; the slider's value after it.
int32_t SliderStep(Slider* slider, uint32_t event, int32_t step, int32_t low, int32_t high) {
    // Every event but left moves the slider up, so the caller must have checked IsStep.
    // LastDirection is 1 for left and 2 for right.
    MoveSlider(slider, event == MENU_EVENT_LEFT ? -step : step, low, high);
    slider->LastDirection = event == MENU_EVENT_LEFT ? 1 : 2;
    return slider->Value;
}

// The cast keeps only the low eight bits, so callers pass values from 0 to 255.
uint8_t AsByte(int32_t value) {
    return static_cast<uint8_t>(value);
}

// A team number of the record, read as 0 when it is no team.
int32_t RecordTeam(int8_t team) {
    return team >= 0 && team < TEAM_COUNT ? team : 0;
}

// The driver stepping of the two-player team screen: over all drivers with wrap, past those who
// share a seat with the other player's driver; then the player's team follows the driver.
void StepSecondScreenDriver(uint32_t event, int8_t& driver, int8_t& team, int8_t other) {
    if (IsStep(event)) {
        // A driver number out of range starts from 0, which keeps the remainders below from
        // working on a negative number.
        int32_t d = driver >= 0 && driver < DRIVER_COUNT ? driver : 0;
        // The limit ends the search even if every driver shares a seat with the other; after
        // DRIVER_COUNT steps d has gone full circle and is back where it started.
        for (int32_t tries = 0; tries < DRIVER_COUNT; ++tries) {
            d = event == MENU_EVENT_LEFT ? (d + DRIVER_COUNT - 1) % DRIVER_COUNT
                                         : (d + 1) % DRIVER_COUNT;
            if (!DriversShareSeat(d, other)) break;
        }
        driver = static_cast<int8_t>(d);
        StepMade(event);
    }
    // Done on any event, not just a step, so a team that does not match its driver is put right. A
    // negative driver leaves the team as it was.
    if (driver >= 0) team = static_cast<int8_t>(TeamOfDriver(driver));
}

}  // namespace

void car_gears(uint32_t event, uint32_t, uint32_t) {
    ToggleStep(event, Record->Gears[0], Record->Gears[1]);
}

void car_steer(uint32_t event, uint32_t, uint32_t) {
    ToggleStep(event, Record->Steer[0], Record->Steer[1]);
}

void car_brakes(uint32_t event, uint32_t, uint32_t) {
    ToggleStep(event, Record->Brakes[0], Record->Brakes[1]);
}

void car_dforce(uint32_t event, uint32_t, uint32_t) {
    if (!IsStep(event)) return;
    const uint8_t value = AsByte(SliderStep(&DownforceSlider, event, 1, 0, 4));
    Record->Downforce[0] = Record->Downforce[1] = value;
}

void car_fuel(uint32_t event, uint32_t, uint32_t) {
    if (!IsStep(event)) return;
    // Fuel is bounded to 4 to 100, so the slider's low end still leaves some in the car.
    const uint8_t value = AsByte(SliderStep(&FuelSlider, event, 1, 4, 100));
    Record->Fuel[0] = Record->Fuel[1] = value;
}

void rsetup_wthr(uint32_t event, uint32_t, uint32_t) {
    if (!IsStep(event)) return;
    uint8_t& w = Record->Weather;
    if (event == MENU_EVENT_LEFT) {
        w = w == 0 ? 2 : AsByte(w - 1);
    } else {
        // Testing for 2 or more, not just 2, sends an out-of-range weather value back to 0.
        w = w >= 2 ? 0 : AsByte(w + 1);
    }
    StepMade(event);
}

void rsetup_tyres(uint32_t event, uint32_t, uint32_t) {
    ToggleStep(event, Record->Tyres);
}

void rsetup_dmge(uint32_t event, uint32_t, uint32_t) {
    ToggleStep(event, Record->Damage);
}

void rsetup_boost(uint32_t event, uint32_t, uint32_t) {
    ToggleStep(event, Record->Boost);
}

void rsetup_order(uint32_t event, uint32_t, uint32_t) {
    ToggleStep(event, Record->Order);
}

void rsetup_laps(uint32_t event, uint32_t, uint32_t) {
    if (!IsStep(event)) return;
    Record->Laps = AsByte(SliderStep(&LapsSlider, event, 1, 5, 100));
}

void gopt_skill(uint32_t event, uint32_t, uint32_t) {
    if (!IsStep(event)) return;
    Record->Difficulty = AsByte(SliderStep(&SkillSlider, event, 1, 0, 2));
}

void gopt_rounds(uint32_t event, uint32_t, uint32_t) {
    if (!IsStep(event)) return;
    GameRecord& r = *Record;
    r.Rounds = AsByte(SliderStep(&RoundsSlider, event, 1, 1, SEASON_ROUNDS));
    // Only a non-arcade game of type 1 carries the round count into the season. SeasonRounds keeps
    // it in the record, from which ApplyLoadedSlot sets ChampionshipRounds again after a load.
    if (r.ArcadeMode == 0 && r.GameType == 1) {
        r.SeasonRounds = r.Rounds;
        ScreenEngineState.ChampionshipRounds = r.Rounds;
    }
}

void gopt_grid(uint32_t event, uint32_t, uint32_t) {
    if (!IsStep(event)) return;
    // Two positions on a slider, not a toggle: left heads for 0 and right for 1, whatever the
    // value was.
    Record->Duel = AsByte(SliderStep(&GridSlider, event, 1, 0, 1));
}

void team1_team(uint32_t event, uint32_t, uint32_t) {
    if (!IsStep(event)) return;
    GameRecord& r = *Record;
    const int32_t t = RecordTeam(r.Team1);
    const int32_t team =
        event == MENU_EVENT_LEFT ? (t + TEAM_COUNT - 1) % TEAM_COUNT : (t + 1) % TEAM_COUNT;
    r.Team1 = static_cast<int8_t>(team);
    // Without a row for the team, Driver1 keeps its old value.
    if (const TeamInfo* info = TeamInfoRow(team))
        r.Driver1 = static_cast<int8_t>(info->SelectedDriver);
    StepMade(event);
}

void team1_driver(uint32_t event, uint32_t, uint32_t) {
    if (!IsStep(event)) return;
    GameRecord& r = *Record;
    const int32_t t = RecordTeam(r.Team1);
    // A team with no table row or no drivers has nothing to step through, so the event ends
    // without StepMade or StepRefused.
    if (t >= TeamInfoCount || TeamInfoTable[t].DriverCount == 0) return;
    TeamInfo& team = TeamInfoTable[t];
    const int32_t count = team.DriverCount;
    // A driver of another team (a damaged record) counts as the team's first.
    int32_t at = r.Driver1 - team.FirstDriverId;
    if (at < 0 || at >= count) at = 0;
    if (event == MENU_EVENT_LEFT) {
        if (at == 0) {
            StepRefused(event);
            return;
        }
        // PairOffset and the position after it form a window that must hold the chosen driver.
        // Stepping left off its lower edge moves the window down first: offset 1 and position 1
        // become 0 and 0. The test needs the old position, so it comes before the decrement.
        if (at == team.PairOffset && team.PairOffset > 0) --team.PairOffset;
        --at;
    } else {
        if (at >= count - 1) {
            StepRefused(event);
            return;
        }
        // The same at the upper edge: offset 0 and position 1 become offset 1 and position 2.
        if (at == team.PairOffset + 1) ++team.PairOffset;
        ++at;
    }
    r.Driver1 = static_cast<int8_t>(team.FirstDriverId + at);
    StepMade(event);
}

void team2_driver1(uint32_t event, uint32_t, uint32_t) {
    GameRecord& r = *Record;
    // The other player's driver goes in last as the one whose seat must not be shared;
    // team2_driver2 passes the same pair the other way round.
    StepSecondScreenDriver(event, r.Driver1, r.Team1, r.Driver2);
}

void team2_driver2(uint32_t event, uint32_t, uint32_t) {
    GameRecord& r = *Record;
    StepSecondScreenDriver(event, r.Driver2, r.Team2, r.Driver1);
}

void circuit_track(uint32_t event, uint32_t, uint32_t) {
    if (!IsStep(event)) return;
    // A circuit count of 0 would divide by zero below, so SEASON_ROUNDS stands in for it.
    const int32_t count =
        ScreenEngineState.CircuitCount != 0 ? ScreenEngineState.CircuitCount : SEASON_ROUNDS;
    const int32_t track = Record->Track;
    // Adding the count keeps track 0 from going negative: with 16 circuits, left gives 15. A track
    // beyond the count also lands back in range.
    Record->Track =
        AsByte(event == MENU_EVENT_LEFT ? (track - 1 + count) % count : (track + 1) % count);
    StepMade(event);
}
