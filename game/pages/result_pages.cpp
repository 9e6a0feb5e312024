// The result and standings pages: each adds its texts and sprites for one frame, reading only
// the cars, drivers and teams that exist.
#include "game/pages/result_pages.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "game/display/race_display.h"
#include "game/display/race_texts.h"
#include "game/pages/in_race_pages.h"
#include "game/race/game_vars.h"
#include "platform/debug.h"
#include "platform/text_objects.h"
#include "race/car.h"
#include "race/circuit_table.h"
#include "race/lap_lines.h"
#include "race/rosters.h"
#include "race/session_timing.h"

namespace {

// The rows have to end above the prompt. Ten rows from 55 in steps of 12 reach 163, two added
// player rows stand at 175 and 187, and the best lap, one line left blank, at 211, just above
// PROMPT_Y. Another row or a larger step would run into the prompt.
constexpr int32_t ROW_TOP = 55;
constexpr int32_t ROW_STEP = 12;
constexpr int32_t SHOWN_ROWS = 10;
constexpr int32_t PROMPT_Y = 220;
constexpr int32_t TIME_RIGHT = 280;
constexpr int32_t POINTS_RIGHT = 270;
constexpr int32_t PLACE_X = 40;
constexpr int32_t NAME_X = 60;
constexpr int32_t HEADER_X = 80;

struct Colour {
    uint8_t r, g, b;
};
constexpr Colour TITLE{PAGE_TITLE_R, PAGE_TITLE_G, PAGE_TITLE_B};
constexpr Colour WHITE{PAGE_WHITE, PAGE_WHITE, PAGE_WHITE};
constexpr Colour LOCAL_PLAYER{128, 208, 224};
constexpr Colour OTHER_PLAYER{208, 128, 128};
constexpr Colour MAKER{64, 128, 192};

StringNode* Text(int32_t font, const char* text, int32_t x, int32_t y, Colour c, int32_t align) {
    return AddPageText(font, text, x, y, c.r, c.g, c.b, align);
}

// Guards every use of a driver number as an index into DriverRoster; -1 is the usual mark for no
// driver and fails here.
bool ValidDriver(int32_t driver) {
    return driver >= 0 && driver < DRIVER_COUNT;
}

int32_t LocalDriver() {
    // The mask keeps the index at 0 or 1, the two entries of PlayerDriver used here; OtherDriver
    // takes the opposite one.
    return GameVars.PlayerDriver[GameVars.LocalPlayer & 1];
}
int32_t OtherDriver() {
    return GameVars.PlayerDriver[1 - (GameVars.LocalPlayer & 1)];
}

int32_t TeamOf(int32_t driver) {
    if (!ValidDriver(driver)) return -1;
    const uint8_t team = DriverRoster[driver].Team;
    // Team is unsigned, so the upper bound is the one test needed. An unknown driver and an
    // unknown team both give -1, which TeamName and EngineName turn into an empty text.
    return team < TEAM_COUNT ? team : -1;
}

Colour DriverColour(int32_t driver) {
    // The local player is tested first, so his colour wins if both entries hold the same driver.
    if (ValidDriver(driver) && driver == LocalDriver()) return LOCAL_PLAYER;
    if (ValidDriver(driver) && driver == OtherDriver()) return OTHER_PLAYER;
    return WHITE;
}

// The cars of the session: the classification's car numbers are checked against them.
int32_t CarsInRace() {
    // Capped at MAX_CARS so that loops running to this count stay within the bounds RowCar
    // accepts.
    return GameVars.NumCars < MAX_CARS ? GameVars.NumCars : MAX_CARS;
}

// The car of classification row i, or -1.
int32_t RowCar(int32_t i) {
    if (i < 0 || i >= MAX_CARS) return -1;
    const uint8_t car = Classification[i].Car;
    return car < CarsInRace() ? car : -1;
}

int32_t RowDriver(int32_t i) {
    const int32_t car = RowCar(i);
    // Gives -1 both for a row without a car of this session and for a car without a valid driver;
    // DriverName draws nothing for it.
    return car >= 0 && ValidDriver(Cars[car].Driver) ? Cars[car].Driver : -1;
}

// The classification row of a driver's car, or -1.
int32_t RowOfDriver(int32_t driver) {
    if (!ValidDriver(driver)) return -1;
    for (int32_t i = 0; i < CarsInRace(); ++i) {
        // A row returned from here has passed RowCar's and RowDriver's checks, so callers may
        // index Cars with RowCar(row) without testing it again.
        if (RowDriver(i) == driver) return i;
    }
    return -1;
}

// A driver's car's finishing position, a retired car or none counting as 255.
int32_t FinishOf(int32_t driver) {
    const int32_t row = RowOfDriver(driver);
    if (row < 0) return FINISH_RETIRED;
    const uint8_t p = Cars[RowCar(row)].FinishPosition;
    // Position 0 means no finish recorded; as 0 it would compare as ahead of first place, so it is
    // turned into the largest value.
    return p == 0 ? FINISH_RETIRED : p;
}

// A driver without a classification row counts as retired. A car still at position 0 does not,
// although FinishOf gives the same number for both, so the two functions can't replace each other.
bool Retired(int32_t driver) {
    const int32_t row = RowOfDriver(driver);
    return row < 0 || Cars[RowCar(row)].FinishPosition == FINISH_RETIRED;
}

void DriverName(int32_t driver, int32_t x, int32_t y, int32_t align = TEXT_LEFT) {
    if (!ValidDriver(driver)) return;
    char name[48];
    std::snprintf(name, sizeof name, "%s", GetDriverShortName(driver));
    Text(ResultFont, name, x, y, DriverColour(driver), align);
}

// "FIRST MIDDLE SURNAME".
void FullName(int32_t driver, char* out, size_t size) {
    if (!ValidDriver(driver)) {
        out[0] = '\0';
        return;
    }
    const DriverRosterEntry& d = DriverRoster[driver];
    const char* middle = d.Middle != nullptr ? d.Middle : "";
    // The middle name brings its own leading space, so a driver without one gets a single space
    // between the other two: "A", "" and "B" give "A B", while "A", "M" and "B" give "A M B". A
    // null part counts as empty and a long name is cut to the buffer.
    std::snprintf(out, size, "%s%s%s %s", d.First != nullptr ? d.First : "", *middle ? " " : "",
                  middle, d.Surname != nullptr ? d.Surname : "");
}

const char* TeamName(int32_t team) {
    // Tests just the lower bound: team must be -1 or a number below TEAM_COUNT, as TeamOf and the
    // StandingsOrder of the team totals deliver it.
    return team >= 0 && TeamRoster[team].Name != nullptr ? TeamRoster[team].Name : "";
}
const char* EngineName(int32_t team) {
    return team >= 0 && TeamRoster[team].Engine != nullptr ? TeamRoster[team].Engine : "";
}

const char* RoundText() {
    // Static so that the pointer outlives the call; the next call that isn't for the final round
    // overwrites the text.
    static char text[32];
    const GameVarsBlock& g = GameVars;
    if (g.Round == static_cast<int16_t>(g.Rounds)) return "FINAL ROUND";
    std::snprintf(text, sizeof text, "ROUND %d OF %d", g.Round, g.Rounds);
    return text;
}

// The header of a standings page; `ladderFinal` when a ladder with no chance left counts as
// final.
void StandingsHeader(const char* title, bool ladderFinal) {
    const GameVarsBlock& g = GameVars;
    // Ladder standings are final in the last round or, where the caller asks for it, as soon as
    // LadderChances is 0, whatever the round.
    const bool final = g.Round == static_cast<int16_t>(g.Rounds) ||
                       (ladderFinal && g.RaceType == RACE_LADDER && g.LadderChances == 0);
    if (final) {
        Text(ResultFont, "FINAL", HEADER_X, 15, TITLE, TEXT_LEFT);
        Text(ResultFont, title, HEADER_X, 27, TITLE, TEXT_LEFT);
    } else if (g.Round > 1) {
        // Here the round count goes under the title, while FINAL goes above it. Round 3 of 16
        // gives "AFTER 3 ROUNDS"; round 1 takes the branch below with the title alone, which also
        // avoids "AFTER 1 ROUNDS".
        char text[32];
        std::snprintf(text, sizeof text, "AFTER %d ROUNDS", g.Round);
        Text(ResultFont, text, HEADER_X, 27, TITLE, TEXT_LEFT);
        Text(ResultFont, title, HEADER_X, 15, TITLE, TEXT_LEFT);
    } else {
        Text(ResultFont, title, HEADER_X, 27, TITLE, TEXT_LEFT);
    }
}

void Place(int32_t place, int32_t y) {
    char text[12];
    std::snprintf(text, sizeof text, "%d", place);
    Text(ResultFont, text, PLACE_X, y, TITLE, TEXT_LEFT);
}

// Laps a car has completed: the first crossing starts lap 1.
int32_t LapsDone(int32_t car) {
    return Cars[car].Laps > 0 ? Cars[car].Laps - 1 : 0;
}

void FormatTime(char* text, size_t size, uint32_t ms) {
    // Lap times and classified times each have their own mark for a missing value, and both kinds
    // come through here.
    if (ms == NO_LAP_TIME || ms == NO_CLASSIFIED_TIME) {
        std::snprintf(text, size, "no time");
        return;
    }
    // Milliseconds split into minutes, seconds and thousandths: 83456 gives 83456 / 60000 = 1, 83
    // % 60 = 23 and 456, printed as "1:23.456". The zero padding keeps 1:03.007 from reading as
    // 1:3.7.
    std::snprintf(text, size, "%u:%02u.%03u", ms / 60000u, ms / 1000u % 60u, ms % 1000u);
}

void PrintRow(int32_t place, int32_t car, int32_t laps, uint32_t time) {
    char clock[24];
    FormatTime(clock, sizeof clock, time);
    const int32_t driver = Cars[car].Driver;
    DebugPrint("%2d  #%-2u %-20s %3d  %s", place, static_cast<unsigned>(Cars[car].CarNumber),
               GetDriverShortName(driver), laps, clock);
}

const char* SessionName(int16_t session) {
    switch (session) {
        case SESSION_PRACTICE:
            return "PRACTICE";
        case SESSION_QUALIFY:
            return "QUALIFYING";
        default:
            return "RACE";
    }
}

}  // namespace

// Sorts indices by falling value and leaves values untouched; order needs room for count entries.
// Values 4, 9, 9 give the order 1, 2, 0.
void StandingsOrder(const uint16_t* values, int32_t count, int32_t* order) {
    for (int32_t i = 0; i < count; ++i) order[i] = i;
    // A bubble sort: equal values keep the lower number first.
    for (int32_t pass = 0; pass < count - 1; ++pass) {
        for (int32_t i = 0; i < count - 1 - pass; ++i) {
            // The strict comparison is what keeps ties in number order; with >= equal neighbours
            // would swap. Each pass settles the smallest remaining value at the end, so the next
            // one stops an entry earlier.
            if (values[order[i + 1]] > values[order[i]]) {
                const int32_t t = order[i];
                order[i] = order[i + 1];
                order[i + 1] = t;
            }
        }
    }
}

void TeamTotals(uint16_t totals[TEAM_COUNT]) {
    // Callers pass an uninitialised array, so it has to be cleared before the points are added.
    for (int32_t t = 0; t < TEAM_COUNT; ++t) totals[t] = 0;
    for (int32_t d = 0; d < DRIVER_COUNT; ++d) {
        const int32_t team = TeamOf(d);
        // Drivers whose team is unknown are left out, as -1 can't be an index.
        if (team >= 0) totals[team] = static_cast<uint16_t>(totals[team] + DriverPoints[d]);
    }
}

// Draws the place first, so a row whose gap can't be given still shows its number. Laps decide
// before time: with a winner on 53 laps, a row on 51 reads "+2 LAPS" whatever its time, and just
// rows level on laps get a time gap.
void DrawGap(int32_t i, int32_t y, int32_t winnerLaps, uint32_t winnerTime) {
    Place(i + 1, y);
    if (i < 0 || i >= MAX_CARS) return;
    const ClassificationRow& row = Classification[i];
    char text[32];
    // The mark for no laps is replaced by 0 before the comparison, so such a row counts as down by
    // all the winner's laps.
    const int32_t laps = row.Laps == NO_CLASSIFIED_LAPS ? 0 : row.Laps;
    if (laps < winnerLaps) {
        const int32_t down = winnerLaps - laps;
        if (down == 1) {
            std::snprintf(text, sizeof text, "+1 LAP");
        } else {
            std::snprintf(text, sizeof text, "+%d LAPS", down);
        }
    } else if (row.Time == NO_CLASSIFIED_TIME || row.Time < winnerTime) {
        // The times are unsigned: subtracting a later winner's time would wrap to a huge gap, so
        // nothing is written then.
        return;
    } else {
        std::snprintf(text, sizeof text, "+%s",
                      FormatLapTime(static_cast<int32_t>(row.Time - winnerTime)));
    }
    Text(ResultFont, text, TIME_RIGHT, y, WHITE, TEXT_RIGHT);
}

// A player's row below the top ten. A retired player gets his name and DNF without a place number;
// for the others DrawGap writes the place, the row index plus one.
void DrawClassifiedRow(int32_t y, int32_t driver) {
    const int32_t row = RowOfDriver(driver);
    if (row < 0) return;
    DriverName(driver, NAME_X, y);
    if (Cars[RowCar(row)].FinishPosition == FINISH_RETIRED) {
        Text(ResultFont, "DNF", TIME_RIGHT, y, WHITE, TEXT_RIGHT);
        return;
    }
    const ClassificationRow& first = Classification[0];
    DrawGap(row, y, first.Laps == NO_CLASSIFIED_LAPS ? 0 : first.Laps, first.Time);
}

void ShowRaceClassification() {
    const GameVarsBlock& g = GameVars;
    // 1.
    Text(ResultFont, "RACE CLASSIFICATION", HEADER_X, 15, TITLE, TEXT_LEFT);
    char text[32];
    std::snprintf(text, sizeof text, "AFTER %d LAPS", g.RaceLaps);
    Text(ResultFont, text, HEADER_X, 27, TITLE, TEXT_LEFT);
    Text(ResultFont, "Race Time", TIME_RIGHT, 42, WHITE, TEXT_RIGHT);
    // 2.
    const int32_t rows = CarsInRace() < SHOWN_ROWS ? CarsInRace() : SHOWN_ROWS;
    const ClassificationRow& first = Classification[0];
    const int32_t winnerLaps = first.Laps == NO_CLASSIFIED_LAPS ? 0 : first.Laps;
    int32_t y = ROW_TOP;
    int32_t shown = 0;
    bool localShown = false, otherShown = false;
    for (; shown < rows; ++shown) {
        const int32_t car = RowCar(shown);
        // The list ends at the first row without a car of this session or with a car that has no
        // finishing position, so fewer than ten rows may show. A player further down is still
        // found by RowOfDriver below.
        if (car < 0 || Cars[car].FinishPosition == 0) break;
        const int32_t driver = RowDriver(shown);
        DriverName(driver, NAME_X, y);
        if (ValidDriver(driver) && driver == LocalDriver()) localShown = true;
        if (ValidDriver(driver) && driver == OtherDriver()) otherShown = true;
        if (Cars[car].FinishPosition == FINISH_RETIRED) {
            // Each of the three branches writes the place itself, DrawGap doing it in the last; a
            // call before them would draw the number twice.
            Place(shown + 1, y);
            Text(ResultFont, "DNF", TIME_RIGHT, y, WHITE, TEXT_RIGHT);
        } else if (shown == 0) {
            Place(1, y);
            // The winner's line shows the full race time, the reference for the gaps below it.
            Text(ResultFont, FormatRaceTime(static_cast<int32_t>(first.Time)), TIME_RIGHT, y, WHITE,
                 TEXT_RIGHT);
        } else {
            DrawGap(shown, y, winnerLaps, first.Time);
        }
        y += ROW_STEP;
    }
    // 3. The players' rows that are not among them.
    int32_t missing[2];
    int32_t n = 0;
    // A player's driver without a car in the classification adds no row, so n stays at 0 when
    // neither has one.
    if (!localShown && RowOfDriver(LocalDriver()) >= 0) missing[n++] = LocalDriver();
    if (!otherShown && RowOfDriver(OtherDriver()) >= 0) missing[n++] = OtherDriver();
    // Swaps the two so that the better finisher comes first. A retired car or one without a
    // position compares as 255 and goes last; on a tie the local player stays first.
    if (n == 2 && FinishOf(missing[1]) < FinishOf(missing[0])) {
        const int32_t t = missing[0];
        missing[0] = missing[1];
        missing[1] = t;
    }
    for (int32_t k = 0; k < n; ++k) {
        DrawClassifiedRow(y, missing[k]);
        y += ROW_STEP;
    }
    // 4.
    if (BestLap != NO_LAP_TIME && ValidDriver(BestLapDriver)) {
        // y is already the next free line, so this comes to y + 12 and leaves one line blank:
        // after ten rows y is 175 and the best lap stands at 187.
        const int32_t at = y - ROW_STEP + 2 * ROW_STEP;
        const StringNode* label = Text(ResultFont, "F.LAP", 20, at, TITLE, TEXT_LEFT);
        Text(ResultFont, FormatLapTime(static_cast<int32_t>(BestLap)), TIME_RIGHT, at, WHITE,
             TEXT_RIGHT);
        // The arcade font's label is wider than the room before the names: the name follows it.
        const int32_t labelEnd = label->X + PageTextWidth(label) + 4;
        // The larger of the two positions: a label ending at 54, gap included, leaves the name in
        // its column at 60, while one ending at 68 pushes it to 68.
        DriverName(BestLapDriver, labelEnd > NAME_X ? labelEnd : NAME_X, at);
    }
    // 5.
    PromptTags(PROMPT_Y);
}

void DrawPoints(int32_t x, int32_t y, int32_t points) {
    char text[16];
    // The space after "Pt" gives both forms the same number of characters, which helps keep the
    // numbers in line although the text is right-aligned.
    std::snprintf(text, sizeof text, points == 1 ? "%d Pt " : "%d Pts", points);
    Text(ResultFont, text, x, y, WHITE, TEXT_RIGHT);
}

void ShowDriverStandings() {
    uint16_t points[DRIVER_COUNT];
    // Copied into the element type StandingsOrder takes, the same type the team totals use.
    for (int32_t d = 0; d < DRIVER_COUNT; ++d) points[d] = DriverPoints[d];
    int32_t order[DRIVER_COUNT];
    StandingsOrder(points, DRIVER_COUNT, order);
    StandingsHeader("CHAMPIONSHIP STANDINGS", true);
    int32_t y = ROW_TOP;
    bool localShown = false, otherShown = false;
    // The order falls, so the first driver without points ends the list; before anyone has scored
    // it is empty and just the players are added below.
    for (int32_t i = 0; i < SHOWN_ROWS && points[order[i]] > 0; ++i) {
        const int32_t driver = order[i];
        Place(i + 1, y);
        DriverName(driver, NAME_X, y);
        DrawPoints(POINTS_RIGHT, y, points[driver]);
        localShown = localShown || driver == LocalDriver();
        otherShown = otherShown || driver == OtherDriver();
        y += ROW_STEP;
    }
    // A player below the list has his place among the drivers who stand in the championship:
    // those with points and those classified in this race. The roster's other drivers, who have
    // no car here and no points, take no place ahead of him.
    const auto stands = [&](int32_t driver) {
        return points[driver] > 0 || RowOfDriver(driver) >= 0;
    };
    // Remembers the driver just added, so that a driver held by both players gets one row.
    int32_t added = -1;
    for (const int32_t driver : {LocalDriver(), OtherDriver()}) {
        const bool shown = driver == LocalDriver() ? localShown : otherShown;
        if (!ValidDriver(driver) || shown || driver == added) continue;
        int32_t place = 0;
        for (int32_t i = 0; i < DRIVER_COUNT; ++i) {
            // Counts the drivers who stand, and the player himself even if he doesn't. With ten
            // scorers at indices 0 to 9, three drivers without car or points at 10 to 12, a
            // classified one at 13 and the player at 14, his place is 12 and not 15.
            if (stands(order[i]) || order[i] == driver) ++place;
            if (order[i] != driver) continue;
            Place(place, y);
            DriverName(driver, NAME_X, y);
            DrawPoints(POINTS_RIGHT, y, points[driver]);
            y += ROW_STEP;
        }
        added = driver;
    }
    PromptTags(PROMPT_Y);
}

void ShowConstructorsStandings() {
    uint16_t totals[TEAM_COUNT];
    TeamTotals(totals);
    int32_t order[TEAM_COUNT];
    StandingsOrder(totals, TEAM_COUNT, order);
    StandingsHeader("CONSTRUCTORS STANDINGS", false);
    const int32_t localTeam = TeamOf(LocalDriver());
    // Player 2's team is not the ladder's rival's.
    const int32_t otherTeam = GameVars.RaceType == RACE_LADDER ? -1 : TeamOf(OtherDriver());
    const auto colour = [&](int32_t team) {
        if (team == localTeam) return LOCAL_PLAYER;
        if (team == otherTeam) return OTHER_PLAYER;
        return WHITE;
    };
    const auto row = [&](int32_t place, int32_t team, int32_t y) {
        Place(place, y);
        Text(ResultFont, TeamName(team), NAME_X, y, colour(team), TEXT_LEFT);
        DrawPoints(POINTS_RIGHT, y, totals[team]);
    };
    int32_t y = ROW_TOP;
    int32_t listed = 0;
    // Unlike the drivers' page this has no limit of ten rows: all teams with points are listed,
    // and listed ends as the index of the first team without any.
    for (; listed < TEAM_COUNT && totals[order[listed]] > 0; ++listed) {
        row(listed + 1, order[listed], y);
        y += ROW_STEP;
    }
    int32_t added = -1;
    for (const int32_t team : {localTeam, otherTeam}) {
        if (team < 0 || team == added) continue;
        // Starts after the listed teams, so a player's team with points, already drawn, isn't
        // found again. The teams left have no points, and their place is simply their position in
        // the order.
        for (int32_t i = listed; i < TEAM_COUNT; ++i) {
            if (order[i] != team) continue;
            row(i + 1, team, y);
            y += ROW_STEP;
            // When both players drive for the same team this stops the second round of the outer
            // loop from repeating its row.
            added = team;
        }
    }
    PromptTags(PROMPT_Y);
}

// Compares finishing positions, where the lower number is ahead. A retired rival counts as 255, so
// a local player who finished is congratulated; a retired local player sees just that title and
// neither the comparison nor the rival's name.
void ShowVersusResult() {
    // 1.
    const int32_t local = LocalDriver(), rival = OtherDriver();
    const int32_t localAt = FinishOf(local), rivalAt = FinishOf(rival);
    const bool retired = Retired(local);
    // 2.
    if (retired) {
        Text(TimingFont, "YOU RETIRED", 160, 80, TITLE, TEXT_CENTRE);
    } else {
        Text(TimingFont, localAt < rivalAt ? "CONGRATULATIONS" : "SORRY", 160, 62, TITLE,
             TEXT_CENTRE);
        // 3.
        Text(MainFont, localAt < rivalAt ? "YOU PLACED IN FRONT OF" : "YOU PLACED BEHIND", 160, 85,
             WHITE, TEXT_CENTRE);
        char name[64];
        FullName(rival, name, sizeof name);
        Text(TimingFont, name, 160, 100, WHITE, TEXT_CENTRE);
    }
    // 4. The one ahead on the left.
    const bool localLeft = localAt <= rivalAt;
    const int32_t left = localLeft ? local : rival, right = localLeft ? rival : local;
    const int32_t leftAt = localLeft ? localAt : rivalAt, rightAt = localLeft ? rivalAt : localAt;
    for (int32_t side = 0; side < 2; ++side) {
        const int32_t driver = side == 0 ? left : right;
        // A side without a valid driver stays empty, and the other one keeps its place.
        if (!ValidDriver(driver)) continue;
        // The two anchors lie 114 units either side of the centre at 160, and the alignment makes
        // the texts grow inwards from both.
        const int32_t x = side == 0 ? 46 : 274;
        const int32_t align = side == 0 ? TEXT_LEFT : TEXT_RIGHT;
        const int32_t team = TeamOf(driver);
        Text(MainFont, TeamName(team), x, 138, MAKER, align);
        Text(MainFont, EngineName(team), x, 148, MAKER, align);
        char name[48];
        std::snprintf(name, sizeof name, "%s", GetDriverShortName(driver));
        Text(MainFont, name, x, 125, WHITE, align);
        const int32_t at = side == 0 ? leftAt : rightAt;
        // A driver without a finishing position is passed as -1, so that 255 isn't taken for a
        // place.
        DrawPositionNumber(side == 0 ? 12 : 276, 126, at == FINISH_RETIRED ? -1 : at);
    }
}

void ShowVersusTitle(int32_t offset) {
    // The offset moves all the lines together: 0 centres the title and -160 puts its centre on the
    // left edge. AddPageText doesn't hold texts to the screen, so the title can slide in and out.
    const int32_t x = 160 + offset;
    const int32_t rival = OtherDriver();
    Text(TimingFont, "VERSUS", x, 80, TITLE, TEXT_CENTRE);
    Text(MainFont, CurrentCircuit.CircuitName != nullptr ? CurrentCircuit.CircuitName : "", x, 155,
         WHITE, TEXT_CENTRE);
    char name[64];
    FullName(rival, name, sizeof name);
    Text(TimingFont, name, x, 100, WHITE, TEXT_CENTRE);
    Text(MainFont, TeamName(TeamOf(rival)), x, 116, LOCAL_PLAYER, TEXT_CENTRE);
    Text(MainFont, RoundText(), x, 59, WHITE, TEXT_CENTRE);
    Text(MainFont, CurrentCircuit.EventName != nullptr ? CurrentCircuit.EventName : "", x, 137,
         WHITE, TEXT_CENTRE);
}

void ShowCreditsTitle() {
    const uint8_t chances = GameVars.LadderChances;
    // Without chances the page has no number to show and ends here, so the text below never reads
    // 0.
    if (chances == 0) {
        Text(TimingFont, "GAME OVER", 160, 100, WHITE, TEXT_CENTRE);
        return;
    }
    char text[8];
    std::snprintf(text, sizeof text, "%d", chances);
    Text(TimingFont, text, 160, 90, WHITE, TEXT_CENTRE);
    Text(TimingFont, chances == 1 ? "CREDIT REMAINING" : "CREDITS REMAINING", 160, 110, WHITE,
         TEXT_CENTRE);
}

// Shared by the qualifying and practice titles. A circuit or event name that is null is drawn as
// an empty text, and the offset shifts all four lines as in ShowVersusTitle.
void ShowRoundTitle(const char* title, int32_t offset) {
    const int32_t x = 160 + offset;
    Text(TimingFont, title, x, 75, TITLE, TEXT_CENTRE);
    Text(MainFont, CurrentCircuit.CircuitName != nullptr ? CurrentCircuit.CircuitName : "", x, 128,
         WHITE, TEXT_CENTRE);
    Text(MainFont, CurrentCircuit.EventName != nullptr ? CurrentCircuit.EventName : "", x, 110,
         WHITE, TEXT_CENTRE);
    Text(MainFont, RoundText(), x, 152, TITLE, TEXT_CENTRE);
}

void ShowQualifyingTitle() {
    // RunInRaceScreen takes a callback without arguments, so each title has a function that fixes
    // the text and a zero offset.
    ShowRoundTitle("QUALIFYING SESSION", 0);
}

void ShowChampionshipPracticeTitle() {
    ShowRoundTitle("FREE PRACTICE", 0);
}

// Prints the classification array as it stands after a race; for other sessions it sorts the cars
// here by QualifyingTime and leaves the array alone.
void PrintClassification() {
    const int32_t cars = CarsInRace();
    DebugPrint("%s CLASSIFICATION", SessionName(GameVars.Session));
    if (GameVars.Session == SESSION_RACE) {
        for (int32_t i = 0; i < cars; ++i) {
            const ClassificationRow& row = Classification[i];
            // A row without a car of this session is skipped, but the places after it keep their
            // row numbers.
            if (row.Car >= cars) continue;
            const bool retired = Cars[row.Car].FinishPosition == FINISH_RETIRED;
            // A retired car's time is replaced by the mark for none, so FormatTime prints "no
            // time" even if the row holds one.
            const uint32_t time = retired ? NO_CLASSIFIED_TIME : row.Time;
            // A row's lap count includes the lap begun at the first crossing, so 54 is printed as
            // 53. Where the row has no count, LapsDone takes the car's own and makes the same
            // correction.
            const int32_t laps = row.Laps == NO_CLASSIFIED_LAPS ? LapsDone(row.Car) : row.Laps - 1;
            PrintRow(i + 1, row.Car, laps, time);
        }
        char best[24];
        FormatTime(best, sizeof best, BestLap);
        DebugPrint("BEST LAP %s %s", BestLapDriver >= 0 ? GetDriverShortName(BestLapDriver) : "-",
                   best);
        return;
    }
    // Practice and qualifying: by each car's best lap, the cars without one last.
    int32_t order[MAX_CARS];
    for (int32_t i = 0; i < cars; ++i) order[i] = i;
    for (int32_t i = 1; i < cars; ++i) {
        const int32_t car = order[i];
        int32_t j = i;
        // An insertion sort: slower cars move down a slot until this one fits. The strict
        // comparison keeps equal times in car order, so times 81, 80, 81 give the cars 1, 0, 2.
        while (j > 0 && Cars[order[j - 1]].QualifyingTime > Cars[car].QualifyingTime) {
            order[j] = order[j - 1];
            --j;
        }
        order[j] = car;
    }
    for (int32_t i = 0; i < cars; ++i) {
        PrintRow(i + 1, order[i], LapsDone(order[i]), Cars[order[i]].QualifyingTime);
    }
}
