// The hiscore tables: the built-in default rows, the order of each table and the insertion of
// the race's pending result.
#include "frontend/hiscore/hiscore_tables.h"

#include <array>
#include <cstring>

#include "frontend/hiscore/hiscore_pages.h"
#include "race/rosters.h"

namespace {

// Base lap of each season circuit, from the computer cars' own laps there on the easy level a
// new game starts on: the best race lap of the fastest car, rounded up to a tenth of a second,
// less the 2 s the tables add, so that the Grand Prix table's best row asks for the pace of the
// front of the field and a good player can beat it. The Arcade table starts 1.6 s further down;
// on circuit 15, whose Arcade field's fastest lap is slower still, that lap sets the base. The
// highest base the tables take, 119,743 ms, holds circuit 10 a second inside its fastest lap.
constexpr uint32_t BASE_LAPS[DEFAULT_HISCORE_CIRCUITS] = {
    84300, 90700,  96500,  90000, 87500, 97400, 85500,  99000, 119400,
    86400, 119743, 105300, 87300, 93500, 78400, 117400, 79400};

// The initials of the built-in rows: the game's own test drivers and friends.
constexpr char INITIALS[][4] = {"KES", "RDW", "MJT", "ALB", "PSV", "GHN", "TOM", "EVA", "JRK",
                                "LUC", "NAT", "OWF", "BEN", "DAX", "IRS", "CMY", "VIC", "SAM",
                                "HUG", "ZOE", "FIN", "QRT", "YAN", "WES", "UMA"};
constexpr int32_t INITIALS_COUNT = sizeof INITIALS / sizeof INITIALS[0];

using DefaultTable =
    std::array<std::array<DefaultHiscoreRow, DEFAULT_HISCORE_ROWS>, DEFAULT_HISCORE_CIRCUITS>;

constexpr DefaultTable BuildDefaults() {
    DefaultTable t{};
    for (int32_t c = 0; c < DEFAULT_HISCORE_CIRCUITS; ++c) {
        for (int32_t i = 0; i < DEFAULT_HISCORE_ROWS; ++i) {
            DefaultHiscoreRow& row = t[c][i];
            row.Driver = static_cast<uint32_t>((c * 11 + i * 5) % DRIVER_COUNT);
            const char* name = INITIALS[(c * 7 + i * 3) % INITIALS_COUNT];
            row.Initials[0] = name[0];
            row.Initials[1] = name[1];
            row.Initials[2] = name[2];
            // Offsets grow from 8 ms to 5.419 s down the rows: the Grand Prix table within
            // 1.3 s of its best row, the Arcade table from 1.6 s to 5.4 s behind it.
            row.Time = i == 0 ? BASE_LAPS[c]
                              : static_cast<uint32_t>(8 + 5411 * (i - 1) * (i + 2) / (14 * 17));
        }
    }
    return t;
}

constexpr DefaultTable DEFAULTS = BuildDefaults();

void SetInitials(HiscoreRow& row, const char* initials) {
    std::memcpy(row.Initials, initials, 3);
}

void FromDefault(HiscoreRow& row, const DefaultHiscoreRow& d) {
    SetInitials(row, d.Initials);
    row.Driver = static_cast<uint8_t>(d.Driver & 0xFF);
}

// A championship or ladder table from the rows of one built-in circuit.
void DefaultSeriesTable(HiscoreRow* table, int32_t circuit, int32_t firstA, int32_t firstB,
                        int32_t stepB) {
    for (int32_t i = 0; i < HISCORE_ROWS; ++i) {
        FromDefault(table[i], DefaultHiscores[circuit][i]);
        table[i].ScoreA = static_cast<uint16_t>(firstA + i);
        table[i].ScoreB = static_cast<uint16_t>(firstB - stepB * i);
    }
}

bool AllZero(const void* bytes, size_t size) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    for (size_t i = 0; i < size; ++i)
        if (p[i] != 0) return false;
    return true;
}

HiscoreRow* LapTable(HiscoreRow (*tables)[HISCORE_ROWS], int32_t circuit) {
    return tables[HiscoreCircuit(circuit)];
}

// An insertion of the working record's result, then the page of its table.
int32_t InsertInto(HiscoreRow* table, HiscoreOrder order) {
    const int32_t place = InsertHiscore(table, Record->PendingResult, order);
    HiscoreNewRow = &table[place];
    HiscoreNewPlace = place;
    return place;
}

}  // namespace

const DefaultHiscoreRow DefaultHiscores[DEFAULT_HISCORE_CIRCUITS][DEFAULT_HISCORE_ROWS] = {
#define ROWS_OF(c)                                                                               \
    {                                                                                            \
        DEFAULTS[c][0], DEFAULTS[c][1], DEFAULTS[c][2], DEFAULTS[c][3], DEFAULTS[c][4],          \
            DEFAULTS[c][5], DEFAULTS[c][6], DEFAULTS[c][7], DEFAULTS[c][8], DEFAULTS[c][9],      \
            DEFAULTS[c][10], DEFAULTS[c][11], DEFAULTS[c][12], DEFAULTS[c][13], DEFAULTS[c][14], \
            DEFAULTS[c][15]                                                                      \
    }
    ROWS_OF(0),  ROWS_OF(1),  ROWS_OF(2),  ROWS_OF(3),  ROWS_OF(4),  ROWS_OF(5),
    ROWS_OF(6),  ROWS_OF(7),  ROWS_OF(8),  ROWS_OF(9),  ROWS_OF(10), ROWS_OF(11),
    ROWS_OF(12), ROWS_OF(13), ROWS_OF(14), ROWS_OF(15), ROWS_OF(16),
#undef ROWS_OF
};

HiscoreRow* HiscoreNewRow = nullptr;
int32_t HiscoreNewPlace = 0;

void WriteDefaultHiscores(HiscoreTables& h) {
    for (int32_t i = 0; i < HISCORE_ROWS; ++i) {
        for (HiscoreRow* table :
             {h.ArcadeLaps[BONUS_LAP_TABLE], h.GrandPrixLaps[BONUS_LAP_TABLE]}) {
            SetInitials(table[i], "---");
            table[i].Driver = 0;
            table[i].LapTime = HISCORE_NO_TIME;
        }
    }
    for (int32_t c = 0; c < DEFAULT_HISCORE_CIRCUITS; ++c) {
        const uint32_t base = DefaultHiscores[c][0].Time + DEFAULT_LAP_MARGIN_MS;
        for (int32_t i = 0; i < HISCORE_ROWS; ++i) {
            HiscoreRow& gp = h.GrandPrixLaps[c][i];
            FromDefault(gp, DefaultHiscores[c][i]);
            gp.LapTime = i == 0 ? base : base + DefaultHiscores[c][i].Time;
            HiscoreRow& arcade = h.ArcadeLaps[c][i];
            FromDefault(arcade, DefaultHiscores[c][8 + i]);
            arcade.LapTime = base + DefaultHiscores[c][8 + i].Time;
        }
    }
    DefaultSeriesTable(h.ArcadeChampionship, 0, 3, 45, 5);
    DefaultSeriesTable(h.GrandPrixChampionship, 1, 1, 90, 10);
    DefaultSeriesTable(h.ArcadeLadder, 2, 3, 45, 5);
    DefaultSeriesTable(h.GrandPrixLadder, 3, 1, 90, 10);
}

void InitHiscores() {
    WriteDefaultHiscores(Record->Hiscores);
}

int32_t MendUnwrittenHiscores(HiscoreTables& tables) {
    HiscoreTables defaults{};
    WriteDefaultHiscores(defaults);
    int32_t mended = 0;
    const auto mend = [&mended](HiscoreRow* table, const HiscoreRow* fresh) {
        if (!AllZero(table, sizeof(HiscoreRow) * HISCORE_ROWS)) return;
        std::memcpy(table, fresh, sizeof(HiscoreRow) * HISCORE_ROWS);
        ++mended;
    };
    for (int32_t c = 0; c < HISCORE_CIRCUITS; ++c) {
        mend(tables.ArcadeLaps[c], defaults.ArcadeLaps[c]);
        mend(tables.GrandPrixLaps[c], defaults.GrandPrixLaps[c]);
    }
    mend(tables.ArcadeChampionship, defaults.ArcadeChampionship);
    mend(tables.GrandPrixChampionship, defaults.GrandPrixChampionship);
    mend(tables.ArcadeLadder, defaults.ArcadeLadder);
    mend(tables.GrandPrixLadder, defaults.GrandPrixLadder);
    return mended;
}

int32_t HiscoreRating(int32_t driver) {
    if (driver < 0 || driver >= DRIVER_COUNT) return 0;
    const int32_t team = DriverRoster[driver].Team;
    return team < TEAM_COUNT ? TeamRoster[team].Rating : 0;
}

bool RowIsWorse(const HiscoreRow& row, const PendingResult& result, HiscoreOrder order) {
    const int32_t rowRating = HiscoreRating(row.Driver);
    const int32_t resultRating = HiscoreRating(result.Driver);
    const auto a = static_cast<int16_t>(row.ScoreA), ra = static_cast<int16_t>(result.ScoreA);
    const auto b = static_cast<int16_t>(row.ScoreB), rb = static_cast<int16_t>(result.ScoreB);
    switch (order) {
        case HiscoreOrder::Laps:
            return row.LapTime > result.Time ||
                   (row.LapTime == result.Time && rowRating > resultRating);
        case HiscoreOrder::Ladder:
            return a > ra || (a == ra && b < rb) ||
                   (a == ra && b == rb && rowRating > resultRating);
        case HiscoreOrder::Championship:
            return b < rb || (b == rb && a > ra) ||
                   (a == ra && b == rb && rowRating > resultRating);
    }
    return false;
}

int32_t InsertHiscore(HiscoreRow* table, const PendingResult& result, HiscoreOrder order) {
    int32_t place = LAST_HISCORE_ROW;
    for (int32_t i = LAST_HISCORE_ROW; i >= 0; --i)
        if (RowIsWorse(table[i], result, order)) place = i;
    for (int32_t i = LAST_HISCORE_ROW; i > place; --i) table[i] = table[i - 1];
    HiscoreRow& row = table[place];
    row.Driver = static_cast<uint8_t>(result.Driver & 0xFF);
    if (order == HiscoreOrder::Laps) {
        row.LapTime = result.Time;
    } else {
        row.ScoreA = result.ScoreA;
        row.ScoreB = result.ScoreB;
    }
    return place;
}

void InsertArcadeLapTime() {
    const int32_t circuit = HiscoreCircuit(Record->PendingResult.Circuit);
    InsertInto(LapTable(Record->Hiscores.ArcadeLaps, circuit), HiscoreOrder::Laps);
    BuildArcadeLapPage(Record->Hiscores.ArcadeLaps[circuit], circuit);
}

void InsertGpLapTime() {
    InsertInto(LapTable(Record->Hiscores.GrandPrixLaps, Record->PendingResult.Circuit),
               HiscoreOrder::Laps);
    BuildGpCard(RESULT_SINGLE_RACE);
}

void InsertArcadeLadder() {
    InsertInto(Record->Hiscores.ArcadeLadder, HiscoreOrder::Ladder);
    BuildArcadeSeriesPage(Record->Hiscores.ArcadeLadder, RESULT_LADDER);
}

void InsertGpLadder() {
    InsertInto(Record->Hiscores.GrandPrixLadder, HiscoreOrder::Ladder);
    BuildGpCard(RESULT_LADDER);
}

void InsertArcadeChampionship() {
    InsertInto(Record->Hiscores.ArcadeChampionship, HiscoreOrder::Championship);
    BuildArcadeSeriesPage(Record->Hiscores.ArcadeChampionship, RESULT_CHAMPIONSHIP);
}

void InsertGpChampionship() {
    InsertInto(Record->Hiscores.GrandPrixChampionship, HiscoreOrder::Championship);
    BuildGpCard(RESULT_CHAMPIONSHIP);
}

void SafeInitials(char* destination, const HiscoreRow& row) {
    for (int32_t i = 0; i < 3; ++i) {
        const char c = row.Initials[i];
        destination[i] = (c >= 'A' && c <= 'Z') || c == HISCORE_EMPTY_MARK ? c : '?';
    }
    destination[3] = '\0';
}

int32_t HiscoreCircuit(int32_t circuit) {
    return circuit >= 0 && circuit < HISCORE_CIRCUITS ? circuit : 0;
}
