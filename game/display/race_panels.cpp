// The race's message panels, the scheduler that rotates them, and the gap between two cars at a
// timing line.
#include "game/display/race_panels.h"

#include <cstdio>

#include "game/display/dash_gauges.h"
#include "game/display/race_display.h"
#include "game/display/race_texts.h"
#include "platform/text_objects.h"
#include "race/car.h"
#include "race/computer_drivers.h"
#include "race/game_vars_block.h"
#include "race/lap_lines.h"
#include "race/race_clock.h"
#include "race/race_step.h"
#include "race/rosters.h"
#include "race/session_timing.h"

// Chooses and draws the message panels of the Grand Prix display and measures the gap between two
// cars at a timing line. RotateHudPanels keeps the current drawer in HudPanel with a frame count;
// when that runs out it takes the next rotation slot, lets AdjustHudPanel swap a panel that does
// not suit the race, and draws the result. Panels with nothing to show mostly hand over to
// HudPanelLapTimes, which calls no other panel, so the fallback cannot loop. DrawTimingBoard
// stands outside the rotation and follows the viewed car from line to line.
HudPanelDraw HudPanel = nullptr;
// Frames the current panel still has; at 0 the next RotateHudPanels call outside the pits chooses
// a new one.
uint32_t HudPanelTimer = 0;
// The rotation slot to offer next, 0 to 7, before AdjustHudPanel has its say.
int16_t HudPanelIndex = 0;
// The viewed car's race position at the last rotation call outside the pits, used to notice a
// change of place.
int32_t HudLastPosition = 0;
// Non-zero freezes the panel timer and the message countdown while drawing goes on.
uint8_t HudPaused = 0;

namespace {

constexpr uint8_t WHITE = 240;

bool Flashing() {
    return GameVars.FlashCounter % 40 > 15;
}

int32_t Viewed() {
    return GameVars.ViewedCar < MAX_CARS ? GameVars.ViewedCar : 0;
}

// The car number must also be below NumCars, so table entries beyond the current field are
// refused.
bool ValidCar(int32_t car) {
    return car >= 0 && car < MAX_CARS && car < GameVars.NumCars;
}

int32_t Since(uint32_t moment) {
    return static_cast<int32_t>(SteadyClock - moment);
}

// The car in classification row 0, or -1 when there is none.
int32_t LeaderCar() {
    const int32_t car = Classification[0].Car;
    return ValidCar(car) ? car : -1;
}

// Returns -1 when no car holds the position; Duel accepts that and falls back to the lap times.
int32_t CarAtRacePosition(int32_t position) {
    for (int32_t c = 0; c < GameVars.NumCars && c < MAX_CARS; ++c)
        if (CarAIs[c].Position == position) return c;
    return -1;
}

void White(int32_t font, const char* text, int32_t x, int32_t y, int32_t align = TEXT_LEFT) {
    AddHudText(font, text, x, y, WHITE, WHITE, WHITE, align);
}

// The driver's surname and car number, and the team and engine under it.
void DriverLines(int32_t car, int32_t x) {
    const int32_t driver = Cars[car].Driver;
    char line[64];
    std::snprintf(line, sizeof line, "%s %d", GetDriverSurname(driver), Cars[car].CarNumber);
    White(MainFont, line, x, 185);
    // The name line is already drawn; an unknown driver or team just loses the second line, and
    // these tests guard the roster indices.
    if (driver < 0 || driver >= DRIVER_COUNT) return;
    const int32_t team = DriverRoster[driver].Team;
    if (team >= TEAM_COUNT || TeamRoster[team].Name == nullptr) return;
    std::snprintf(line, sizeof line, "%s %s", TeamRoster[team].Name,
                  TeamRoster[team].Engine != nullptr ? TeamRoster[team].Engine : "");
    AddHudText(MainFont, line, x, 198, 96, 160, 224);
}

void Label(const char* text) {
    White(MainFont, text, 288, 185, TEXT_RIGHT);
}

void AmberTime(const char* text) {
    AddHudText(TimingFont, text, 240, 198, 224, 160, 0);
}

void Centred(const char* text, uint8_t r, uint8_t g, uint8_t b) {
    AddHudText(MainFont, text, 160, 185, r, g, b, TEXT_CENTRE);
}

bool InRace() {
    return GameVars.Session == SESSION_RACE;
}

// The gap at the line before the last one the car behind crossed: the split before in the same
// lap, or the second split of the lap before.
int32_t EarlierGap(int32_t behind, int32_t ahead) {
    const Car& b = Cars[behind];
    if (b.LapLineState > 1) return LineGapAt(behind, ahead, b.LapLineState - 1, b.Laps);
    return LineGapAt(behind, ahead, 3, b.Laps - 1);
}

// A duel of the viewed car with `other`, ordered by position.
void Duel(int32_t other) {
    const int32_t viewed = Viewed();
    // A car cannot duel itself, so when the viewed car is the one asked for, its lap times are
    // shown.
    if (!ValidCar(other) || other == viewed) {
        HudPanelLapTimes();
        return;
    }
    if (CarAIs[viewed].Position > CarAIs[other].Position)
        HudPanelVersus(viewed, other);
    else
        HudPanelVersus(other, viewed);
}

// The crossing time of a car at timing line `line` (1 start/finish, 2 and 3 the splits) on its
// lap `lap`, when that is its current or previous lap; 0 when it has none.
uint32_t LineCrossing(const Car& car, int32_t line, int32_t lap) {
    uint32_t start = 0, split = 0;
    if (lap == car.Laps) {
        // The car has not reached this line on its current lap, so the stored split cannot be used
        // for it.
        if (car.LapLineState < line) return 0;
        start = car.LapStartTime;
        split = line == 2 ? car.Split1Time : car.Split2Time;
    } else if (lap == car.Laps - 1) {
        // The previous lap has its own start and splits, kept apart from the current ones, so a
        // car that has begun a new lap can still be compared with one behind it.
        start = car.StartLineTime;
        split = line == 2 ? car.PrevSplit1Time : car.PrevSplit2Time;
    } else {
        return 0;
    }
    if (lap < 1) return 0;
    // The start of lap 1 counts as no crossing, so no gap is given there.
    if (line == 1) return lap == 1 ? 0 : start;
    // Splits count from the start of their lap: a start of 100000 and a split of 31000 give a
    // crossing at 131000.
    return start + split;
}

}  // namespace

// Spreads an amount over the race distance in 16.16 fixed point: 50 over 50 laps is 65536, or 1.0.
// The lap count is raised to 1 when it is not set, to avoid dividing by zero.
int32_t FuelPerLap(int32_t litres) {
    const int32_t laps = GameVars.RaceLaps > 0 ? GameVars.RaceLaps : 1;
    return (litres << 16) / laps;
}

// The result is the leading car's crossing minus the following car's, so it is normally negative:
// 131000 against 131500 gives -500. A result of 0 means no figure, and callers treat it so.
int32_t LineGapAt(int32_t behind, int32_t ahead, int32_t line, int32_t lap) {
    if (behind < 0 || behind >= MAX_CARS || ahead < 0 || ahead >= MAX_CARS) return 0;
    if (line < 1 || line > 3) return 0;
    const uint32_t own = LineCrossing(Cars[behind], line, lap);
    const uint32_t theirs = LineCrossing(Cars[ahead], line, lap);
    if (own == 0 || theirs == 0) return 0;
    return static_cast<int32_t>(theirs - own);
}

// Measures at the last line the following car crossed, because the car ahead should have passed
// that one already. Before the first line the state is 0, which LineGapAt refuses.
int32_t LineGap(int32_t behind, int32_t ahead) {
    if (behind < 0 || behind >= MAX_CARS) return 0;
    return LineGapAt(behind, ahead, Cars[behind].LapLineState, Cars[behind].Laps);
}

bool ViewedCarInPits() {
    return Cars[Viewed()].InPitLane != 0;
}

// Changes the drawer alone. The panel lasts for the frames left on the timer; with none left, the
// next rotation chooses afresh.
void SelectLapTimesPanel() {
    HudPanel = HudPanelLapTimes;
}

void HudPanelLapTimes() {
    const int32_t viewed = Viewed();
    const Car& car = Cars[viewed];
    DriverLines(viewed, 58);
    // A classified finisher keeps its final place and best lap; a retired car goes on to the live
    // times below.
    if (car.FinishPosition != 0 && car.FinishPosition != FINISH_RETIRED) {
        DrawPositionNumber(24, 185, car.FinishPosition);
        AddHudText(TimingFont, FormatLapTime(static_cast<int32_t>(car.QualifyingTime)), 240, 198,
                   224, 160, 0);
        Label("BEST LAP");
        DrawPanelTags();
        return;
    }
    DrawPositionNumber(24, 185, CarAIs[viewed].Position);
    if (car.LapLineState == 0) {
        DrawPanelTags();
        return;
    }
    // Each crossing is held for 5 seconds, then the running lap time returns.
    const bool recent = Since(car.LineTime) < 5000;
    if (recent && car.LapLineState == 2) {
        Label("INTERMEDIATE 1");
        AmberTime(FormatLapTime(static_cast<int32_t>(car.Split1Time)));
    } else if (recent && car.LapLineState == 3) {
        Label("INTERMEDIATE 2");
        AmberTime(FormatLapTime(static_cast<int32_t>(car.Split2Time)));
    } else if (recent && car.LapLineState == 1 && car.Laps > 1) {
        Label("FINISH LINE");
        AmberTime(FormatLapTime(static_cast<int32_t>(car.LastLapTime)));
    } else {
        Label("THIS LAP");
        AmberTime(FormatLapTimeShort(Since(car.LapStartTime)));
    }
    DrawPanelTags();
}

void HudPanelLapsLeft() {
    const int32_t leader = LeaderCar();
    // Counts by the leader's laps, not the viewed car's: 50 laps with the leader at 49 gives LAST
    // LAP, and at 48 gives 2 LAPS REMAINING. Going past the distance reads 0.
    const int32_t left = GameVars.RaceLaps - (leader >= 0 ? Cars[leader].Laps : 0);
    char text[32];
    if (left == 1)
        std::snprintf(text, sizeof text, "LAST LAP");
    else
        std::snprintf(text, sizeof text, "%d LAPS REMAINING", left < 0 ? 0 : left);
    Centred(text, 240, 208, 0);
}

void HudPanelTimeLeft() {
    int64_t left = GameVars.TimeLimit;
    // Before the start the full limit is shown. Part seconds are dropped, so 125900 left reads
    // 2:05.
    if (StartMoment != 0) left -= static_cast<int64_t>(SteadyClock) - StartMoment;
    if (left < 0) left = 0;
    const int64_t seconds = left / 1000;
    char text[48];
    std::snprintf(text, sizeof text, "TIME REMAINING %lld:%02lld",
                  static_cast<long long>(seconds / 60), static_cast<long long>(seconds % 60));
    Centred(text, 224, 160, 0);
}

void HudPanelClassification() {
    const ClassificationRow& lead = Classification[0];
    if (lead.Time == NO_CLASSIFIED_TIME) return;
    for (int32_t row = 0; row < 6; ++row) {
        const ClassificationRow& r = Classification[row];
        // A time below the leader's is skipped, which keeps the difference shown from going
        // negative. Skipped rows leave their cell blank, since the place on screen comes from the
        // row number.
        if (r.Time == NO_CLASSIFIED_TIME || r.Time < lead.Time || !ValidCar(r.Car)) continue;
        // Rows 0 to 2 fill the left column and 3 to 5 the right, 13 apart: row 4 lands at x 156, y
        // 195.
        const int32_t x = row < 3 ? 8 : 156, y = 182 + 13 * (row % 3);
        White(MainFont, GetDriverSurname(Cars[r.Car].Driver), x + 10, y);
        char text[32];
        // Cars on the leader's lap count show a time gap, the others the number of laps they are
        // down.
        const int32_t behind = lead.Laps - r.Laps;
        if (row == 0)
            std::snprintf(text, sizeof text, r.Laps == 1 ? "1 LAP" : "%d LAPS", r.Laps);
        else if (behind <= 0)
            std::snprintf(text, sizeof text, "+%s",
                          FormatLapTime(static_cast<int32_t>(r.Time - lead.Time)));
        else
            std::snprintf(text, sizeof text, behind == 1 ? "+1 LAP" : "+%d LAPS", behind);
        AddHudText(MainFont, text, x + 148, y, 240, 208, 0, TEXT_RIGHT);
    }
    DrawPanelTags();
}

void HudPanelVersus(int32_t behind, int32_t ahead) {
    if (!ValidCar(behind) || !ValidCar(ahead)) {
        HudPanelLapTimes();
        return;
    }
    const int32_t gap = LineGap(behind, ahead);
    // Tested before the dash panel is drawn, so the lap times do not land on top of it.
    if (gap == 0) {
        HudPanelLapTimes();
        return;
    }
    DrawDashPanel();
    White(MainFont, GetDriverSurname(Cars[ahead].Driver), 50, 195);
    White(MainFont, GetDriverSurname(Cars[behind].Driver), 270, 195, TEXT_RIGHT);
    DrawPositionNumber(16, 185, CarAIs[ahead].Position);
    DrawPositionNumber(272, 185, CarAIs[behind].Position);
    AddHudText(TimingFont, FormatSignedTime(gap), 160, 184, 240, 208, 0, TEXT_CENTRE);
    const int32_t earlier = EarlierGap(behind, ahead);
    if (earlier != 0) {
        char text[24];
        std::snprintf(text, sizeof text, "(%s)", FormatSignedTime(earlier));
        AddHudText(TimingFont, text, 160, 204, 240, 208, 0, TEXT_CENTRE);
    }
}

void HudPanelNearest() {
    const int32_t viewed = Viewed();
    const Car& car = Cars[viewed];
    // The car ahead is preferred, and the argument order follows who is behind: the viewed car
    // here, the other car below.
    if (ValidCar(car.AheadCar))
        HudPanelVersus(viewed, car.AheadCar);
    else if (ValidCar(car.BehindCar))
        HudPanelVersus(car.BehindCar, viewed);
    else
        HudPanelLapTimes();
}

void HudPanelLeader() {
    // When the viewed car leads, Duel gets the viewed car itself and shows the lap times.
    Duel(CarAtRacePosition(1));
}

void HudPanelRival() {
    const int32_t viewed = Viewed();
    const int32_t slot = Cars[viewed].PlayerSlot == 1 ? 0 : 1;
    const int16_t driver = GameVars.PlayerDriver[slot];
    int32_t other = -1;
    // A negative driver number skips the search, leaving -1 for Duel to turn into the lap times.
    for (int32_t c = 0; driver >= 0 && c < GameVars.NumCars && c < MAX_CARS; ++c)
        if (c != viewed && Cars[c].Driver == driver) other = c;
    Duel(other);
}

void HudPanelFastestLap() {
    int32_t holder = -1;
    for (int32_t c = 0; BestLapDriver >= 0 && c < GameVars.NumCars && c < MAX_CARS; ++c)
        if (Cars[c].Driver == BestLapDriver) holder = c;
    if (holder < 0) {
        HudPanelLapTimes();
        return;
    }
    DriverLines(holder, 28);
    White(MainFont, "FASTEST LAP", 265, 185, TEXT_CENTRE);
    // The time is the holder's own best from the car, not the shared BestLap value.
    AddHudText(TimingFont, FormatLapTime(static_cast<int32_t>(Cars[holder].QualifyingTime)), 240,
               198, 240, 208, 0);
    DrawPanelTags();
}

void HudPanelFuel() {
    const int32_t viewed = Viewed();
    DriverLines(viewed, 58);
    if (InRace()) DrawPositionNumber(24, 185, CarAIs[viewed].Position);
    // An empty tank shows a steady text; the low warning flashes.
    if (Cars[viewed].Fuel <= 0)
        AddHudText(MainFont, "OUT OF FUEL", 288, 198, 208, 128, 128, TEXT_RIGHT);
    else if (Flashing())
        AddHudText(MainFont, "LOW FUEL", 288, 198, 208, 128, 128, TEXT_RIGHT);
    DrawPanelTags();
}

void HudPanelInPits() {
    const int32_t viewed = Viewed();
    const Car& car = Cars[viewed];
    DriverLines(viewed, 58);
    if (InRace()) DrawPositionNumber(24, 185, CarAIs[viewed].Position);
    White(MainFont, "IN PITS", 265, 185, TEXT_CENTRE);
    int32_t stop = 0;
    // A recorded stop time is final and wins over the running one; a car in the lane that has not
    // stopped yet shows zero.
    if (PitStopTimes[viewed] != 0)
        stop = static_cast<int32_t>(PitStopTimes[viewed]);
    else if (car.PitStopStart != 0)
        stop = Since(car.PitStopStart);
    AmberTime(FormatLapTimeShort(stop));
    DrawPanelTags();
}

// Takes and returns an index into the table in RotateHudPanels. The rules run in order and later
// ones override earlier ones, so moving a line changes the result. For example, 7 with plenty of
// fuel becomes 3, and in a ladder race the last rule turns that 3 into 5.
int32_t AdjustHudPanel(int32_t c) {
    const int32_t viewed = Viewed();
    const Car& car = Cars[viewed];
    const int32_t leader = LeaderCar();
    const int32_t leaderLaps = leader >= 0 ? Cars[leader].Laps : 0;
    // For 8 seconds after the leader starts a lap the classification is wanted whatever the
    // rotation offered; the next test turns it into 3 while the leader has fewer than 2 laps.
    if (leader >= 0 && Cars[leader].LapLineState == 1 && Since(Cars[leader].LineTime) < 8000) c = 1;
    if (leaderLaps < 2) {
        if (c == 6)
            c = 2;
        else if (c == 1)
            c = 3;
    }
    if (leaderLaps < 1 && c == 4) c = 3;
    if (CarAIs[viewed].Position == 1 && c == 4) c = 5;
    if (car.QualifyingTime == 0 || car.QualifyingTime >= NO_LAP_TIME) {
        if (c == 6) c = 2;
    }
    // The laps remaining are shown just after the viewed car has crossed the start line, before
    // its first split; at other times the rival takes the slot.
    if (c == 0 && car.LapLineState != 1) c = 5;
    if (c == 7 && car.Fuel > FuelPerLap(50)) c = 3;
    if (car.LapLineState == 0) c = 2;
    // Very low fuel overrides the choices above, but a finished car still gets its lap times from
    // the next line.
    if (car.Fuel < FuelPerLap(15)) c = 7;
    if (car.FinishPosition != 0) c = 2;
    // With a FuelLoad of 0 the fuel panel is dropped, even when the rule above has just picked it.
    if (c == 7 && GameVars.FuelLoad == 0) c = 3;
    // Must stay last, because several rules above can produce 3.
    if (c == 3 && (GameVars.RaceType == RACE_LADDER || GameVars.Duel == 1)) c = 5;
    return c;
}

void RotateHudPanels() {
    // The pit panel leaves the timer, the slot and the last position as they are, so the
    // interrupted panel resumes afterwards.
    if (ViewedCarInPits()) {
        HudPanelInPits();
        return;
    }
    const int32_t position = CarAIs[Viewed()].Position;
    if (HudPanelTimer != 0 && HudPanel != nullptr) {
        // The held panel is redrawn from live data on each call; the pause stops its countdown,
        // not its drawing.
        if (!HudPaused) --HudPanelTimer;
        HudPanel();
        // The position is refreshed while a panel is held, so a change of place affects the choice
        // below only if it came since the previous call.
        HudLastPosition = position;
        return;
    }
    // After a change of place the lap times panel is offered and the rotation slot is not used up;
    // it comes at the next choice.
    int32_t c = 2;
    if (position == HudLastPosition) {
        c = HudPanelIndex;
        HudPanelIndex = static_cast<int16_t>((HudPanelIndex + 1) % 8);
    }
    struct Choice {
        HudPanelDraw draw;
        uint32_t frames;
    };
    static constexpr Choice choices[8] = {
        {HudPanelLapsLeft, 120},   {HudPanelClassification, 300}, {HudPanelLapTimes, 300},
        {HudPanelNearest, 300},    {HudPanelLeader, 300},         {HudPanelRival, 300},
        {HudPanelFastestLap, 300}, {HudPanelFuel, 300},
    };
    // The mask keeps the index within the eight entries.
    const Choice& choice = choices[AdjustHudPanel(c) & 7];
    HudPanel = choice.draw;
    HudPanelTimer = choice.frames;
    HudLastPosition = position;
    HudPanel();
}

namespace {

// The viewed car's own time, in the right-hand column of the board.
void BoardValue(const char* text) {
    AddHudText(TimingFont, text, 240, 198, 224, 160, 0);
}

// The time to beat, at the left under the name written by BoardName.
void BoardReference(int32_t ms) {
    AddHudText(TimingFont, FormatLapTime(ms), 30, 198, 224, 160, 0);
}

void BoardName(int32_t driver) {
    // A negative driver number has no roster name, so a fixed word is drawn in its place.
    White(MainFont, driver < 0 ? "FUDGE" : GetDriverSurname(driver), 55, 185, TEXT_CENTRE);
}

void BoardDelta(int32_t d) {
    AddHudText(TimingFont, FormatSignedTime(d), 160, 198, 0, 240, 240, TEXT_CENTRE);
}

}  // namespace

void DrawTimingBoard() {
    const int32_t viewed = Viewed();
    const Car& car = Cars[viewed];
    // The layer is shared by other text, so it is saved here and must be put back on each way out,
    // including the early return below.
    const uint8_t layer = TextLayer;
    TextLayer = 8;
    White(MainFont, GetDriverSurname(car.Driver), 265, 185, TEXT_CENTRE);
    const int32_t running = Since(car.LapStartTime);
    const bool splitShown = Since(car.LineTime) < 5000;
    const int32_t split1 = static_cast<int32_t>(car.Split1Time);
    const int32_t split2 = static_cast<int32_t>(car.Split2Time);
    if (BestLap == NO_LAP_TIME) {
        if (car.LapLineState == 0) {
            BoardValue(FormatLapTimeShort(0));
        } else if (car.LapLineState >= 2 && splitShown) {
            BoardValue(FormatLapTime(car.LapLineState == 2 ? split1 : split2));
            DrawPanelTags();
        } else {
            BoardValue(FormatLapTimeShort(running));
        }
        TextLayer = layer;
        return;
    }
    switch (car.LapLineState) {
        case 0:
            break;
        case 1:
            // For 8 seconds after a lap with a comparison the finished time stays up; SplitDelta 0
            // means there was none.
            if (running < 8000 && car.SplitDelta != 0) {
                BoardValue(FormatLapTime(static_cast<int32_t>(car.LastLapTime)));
                DrawPanelTags();
                if (PrevBestLap == NO_LAP_TIME) {
                    // With no earlier best to compare with, the place appears once 2 seconds have
                    // passed.
                    if (running >= 2000) DrawPositionNumber(40, 190, car.QualifyingPlace);
                } else {
                    BoardDelta(car.SplitDelta);
                    if (car.QualifyingPlace != 0) {
                        // A car that earned a place shows the beaten time and its former holder
                        // for one second, then its place number in the same area.
                        if (running < 1000) {
                            BoardReference(static_cast<int32_t>(PrevBestLap));
                            BoardName(PrevBestDriver);
                        } else {
                            DrawPositionNumber(40, 190, car.QualifyingPlace);
                        }
                    } else {
                        BoardReference(static_cast<int32_t>(PrevBestLap));
                        BoardName(BestLapDriver);
                    }
                }
            } else if (running < 8000) {
                // A QualifyingTime at or above NO_LAP_TIME means the car has set no lap, so its
                // running time is shown rather than the session best.
                if (car.QualifyingTime >= NO_LAP_TIME)
                    BoardValue(FormatLapTimeShort(running));
                else
                    BoardValue(FormatLapTime(static_cast<int32_t>(BestLap)));
            } else {
                BoardValue(FormatLapTimeShort(running));
                // The first split to beat stays hidden until 12 seconds into the lap, leaving the
                // running time alone from 8 seconds on.
                if (running >= 12000) {
                    BoardReference(BestSplit1);
                    BoardName(BestLapDriver);
                }
            }
            break;
        default: {
            const bool second = car.LapLineState == 2;
            const int32_t own = second ? split1 : split2;
            const int32_t best = second ? BestSplit1 : BestSplit2;
            if (splitShown) {
                BoardValue(FormatLapTime(own));
                // Best minus own, so a faster split is positive: 31000 against 30600 gives 400.
                BoardDelta(best - own);
                BoardReference(best);
                DrawPanelTags();
            } else {
                BoardValue(FormatLapTimeShort(running));
                BoardReference(second ? BestSplit2 : static_cast<int32_t>(BestLap));
            }
            BoardName(BestLapDriver);
            break;
        }
    }
    TextLayer = layer;
}
