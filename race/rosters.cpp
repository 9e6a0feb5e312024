// The driver and team tables of the season and the name texts built from them.
#include "race/rosters.h"

#include <cstdio>
#include <cstring>

#include "platform/memory_pool.h"

// Copies the season's constant rows into two changeable tables and reads driver names back out of
// them. Both fill routines send each row through the single-entry setters, which hold the bounds
// check. The name readers look only at the filled table, so before it is filled they yield an
// empty surname, and a later change through a setter shows in the next read. Short names are
// written into free pool space, or into one shared buffer when that is lacking.
DriverRosterEntry DriverRoster[DRIVER_COUNT];
TeamRosterEntry TeamRoster[TEAM_COUNT];

namespace {

// Rows are filled by position, so the field order must match them. The team number is the row
// index in TEAMS: RAUTIO has team 3 and car 7, and row 3 there, BRAMLEY, runs cars 7 and 8.
struct DriverConstants {
    const char* first;
    const char* middle;
    const char* surname;
    uint8_t team, carNumber, rating;
};

// Drivers who share a race number are alternatives for the same car.
constexpr DriverConstants DRIVERS[DRIVER_COUNT] = {
    {"ELIAS", "", "MARWOOD", 0, 1, 100},        {"JONAH", "", "TEVES", 0, 2, 85},
    {"RAFAEL", "", "QUINTANA", 1, 5, 97},       {"OSKAR", "", "BRENNHOLT", 1, 6, 92},
    {"LUCA", "", "FERRANTINI", 2, 27, 96},      {"PIERS", "", "ALDERTON", 2, 28, 93},
    {"NIKLAS", "", "HAVERSEN", 3, 7, 89},       {"DANIEL", "", "OKOYE", 3, 8, 93},
    {"SAMI", "", "RAUTIO", 3, 7, 93},           {"ETIENNE", "", "DUVALLON", 3, 8, 87},
    {"KASPAR", "", "VOLKMAR", 4, 25, 85},       {"HUGO", "", "LAFERRIERE", 4, 26, 84},
    {"MATTEO", "", "CORVINA", 4, 25, 82},       {"ANDERS", "", "SKOGLUND", 5, 14, 90},
    {"TIAGO", "", "ARANTES", 5, 15, 92},        {"JEAN", "MARC", "DELORME", 6, 29, 82},
    {"KARL", "HEINZ", "BRAUNSTEDT", 6, 30, 94}, {"IVAN", "", "PETRESCU", 6, 29, 86},
    {"KENTA", "", "MORISHIGE", 7, 3, 75},       {"RUBEN", "", "ESCALONA", 7, 4, 82},
    {"PAVEL", "", "HORACEK", 7, 3, 70},         {"GREGOR", "", "STRAND", 8, 9, 85},
    {"NOAH", "", "BELLAMY", 8, 10, 72},         {"LORENZO", "", "BASSANI", 8, 9, 75},
    {"ARTHUR", "", "PENROSE", 9, 23, 84},       {"CONOR", "", "MALLORAN", 9, 24, 86},
    {"EMIL", "", "WESTERGAARD", 9, 23, 81},     {"VIKTOR", "", "HALLGREN", 10, 16, 85},
    {"SIMON", "", "DRAKEFORD", 10, 17, 79},     {"LUIS", "ALBERTO", "REYNOSO", 10, 16, 70},
    {"BORIS", "", "KADLEC", 10, 16, 76},        {"FINN", "", "OAKLEY", 11, 21, 80},
    {"MAXIME", "", "RIVOIRE", 11, 22, 72},      {"TAKESHI", "", "ODAWARA", 12, 11, 74},
    {"ALARIC", "", "VENN", 12, 12, 82},
};

// A row's place is its team number, so moving a row would put drivers in the wrong team.
struct TeamConstants {
    const char* name;
    const char* engine;
    uint8_t car1, car2;
    uint16_t rating, engineValue;
};

constexpr TeamConstants TEAMS[TEAM_COUNT] = {
    {"CASTELLAN", "VORTAN", 1, 2, 96, 11400},        {"NORDHAVEN", "HALDEN", 5, 6, 100, 11600},
    {"VELOCE ARGENTO", "ORSINI", 27, 28, 92, 12000}, {"BRAMLEY", "VORTAN", 7, 8, 85, 11000},
    {"TALLIS", "MIRAGO", 25, 26, 60, 10200},         {"SERAFINA", "HALDEN", 14, 15, 80, 11200},
    {"OSTERMARK", "STELLAN", 29, 30, 70, 11100},     {"HARROWFIELD", "MIRAGO", 3, 4, 50, 10400},
    {"PELLUCIDA", "BRAXTON", 9, 10, 40, 10000},      {"CORMORANT", "STELLAN", 23, 24, 20, 9700},
    {"LUMEN", "BRAXTON", 16, 17, 6, 9300},           {"DUNMORE", "ASHCOMBE", 21, 22, 1, 9150},
    {"VIRELLI", "ORSINI", 11, 12, 17, 9600},
};

// Where the short name goes when the pool has no room (or none is set up).
char ShortNameFallback[64];

}  // namespace

void SetDriver(int32_t driver, const char* first, const char* middle, const char* surname,
               uint8_t team, uint8_t carNumber, uint8_t rating) {
    if (driver < 0 || driver >= DRIVER_COUNT) return;
    DriverRosterEntry& d = DriverRoster[driver];
    // Only the pointers are stored, so a name passed in must outlive the entry; the constants are
    // string literals and last for the whole run.
    d.First = first;
    d.Middle = middle;
    d.Surname = surname;
    d.Team = team;
    d.CarNumber = carNumber;
    d.Rating = rating;
}

void SetTeam(int32_t team, const char* name, const char* engine, uint8_t car1, uint8_t car2,
             uint16_t rating, uint16_t engineValue) {
    if (team < 0 || team >= TEAM_COUNT) return;
    TeamRosterEntry& t = TeamRoster[team];
    t.Name = name;
    t.Engine = engine;
    t.Car1 = car1;
    t.Car2 = car2;
    t.Rating = rating;
    t.EngineValue = engineValue;
}

void InitDriverRoster() {
    for (int32_t i = 0; i < DRIVER_COUNT; ++i) {
        const DriverConstants& c = DRIVERS[i];
        SetDriver(i, c.first, c.middle, c.surname, c.team, c.carNumber, c.rating);
    }
}

void InitTeamRoster() {
    for (int32_t i = 0; i < TEAM_COUNT; ++i) {
        const TeamConstants& c = TEAMS[i];
        SetTeam(i, c.name, c.engine, c.car1, c.car2, c.rating, c.engineValue);
    }
}

const char* GetDriverSurname(int32_t driver) {
    if (driver < 0 || driver >= DRIVER_COUNT || DriverRoster[driver].Surname == nullptr) return "";
    return DriverRoster[driver].Surname;
}

const char* GetDriverShortName(int32_t driver) {
    const char* first = driver >= 0 && driver < DRIVER_COUNT ? DriverRoster[driver].First : nullptr;
    // A missing first name becomes a blank, so a number outside the table yields just a blank, a
    // full stop and a blank.
    const char initial = first != nullptr && first[0] != '\0' ? first[0] : ' ';
    const char* surname = GetDriverSurname(driver);
    // The 4 covers the initial, the full stop, the blank and the closing zero: MARWOOD has 7
    // letters, so 11 bytes.
    const size_t need = std::strlen(surname) + 4;
    char* out = ShortNameFallback;
    size_t room = sizeof ShortNameFallback;
    // The order of the two ends is tested before their distance, because a negative difference
    // cast to size_t would turn huge and pass.
    if (Pool.Base != nullptr && Pool.PoolTop != nullptr && Pool.TrashFloor >= Pool.PoolTop &&
        static_cast<size_t>(Pool.TrashFloor - Pool.PoolTop) >= need) {
        out = reinterpret_cast<char*>(Pool.PoolTop);
        room = need;
    }
    // In the pool the text fits exactly; the 64-byte buffer cuts a surname beyond 60 letters but
    // still closes it with a zero.
    std::snprintf(out, room, "%c. %s", initial, surname);
    return out;
}
