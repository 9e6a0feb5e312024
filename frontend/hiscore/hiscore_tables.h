// The hiscore tables of the game record: their default rows, their order with its tie-breaks,
// and the insertion of the race's pending result.
#pragma once

#include <cstdint>

#include "platform/game_record.h"

constexpr int32_t DEFAULT_HISCORE_CIRCUITS = 17;  // every circuit but the bonus circuit
constexpr int32_t DEFAULT_HISCORE_ROWS = 16;
constexpr int32_t BONUS_LAP_TABLE = 17;  // the bonus circuit's lap tables
constexpr int32_t LAST_HISCORE_ROW = HISCORE_ROWS - 1;
constexpr uint32_t DEFAULT_LAP_MARGIN_MS = 2000;  // the default laps are this much slower

#pragma pack(push, 1)
// One built-in row: row 0 of a circuit holds its base lap time, rows 1 to 15 offsets to it.
struct DefaultHiscoreRow {
    uint32_t Driver;  // driver roster index in the low byte
    char Initials[3];
    uint32_t Time;  // milliseconds
};
#pragma pack(pop)
static_assert(sizeof(DefaultHiscoreRow) == 11);

extern const DefaultHiscoreRow DefaultHiscores[DEFAULT_HISCORE_CIRCUITS][DEFAULT_HISCORE_ROWS];

// Which order a table keeps.
enum class HiscoreOrder { Laps, Ladder, Championship };

// Writes the default contents of all six tables into the record; the defaults call it.
void InitHiscores();

// The same for the tables of one record (InitHiscores writes the working record's).
void WriteDefaultHiscores(HiscoreTables& tables);

// Puts the defaults back into every table of a record read from a save slot that holds nothing
// but zero bytes (slots saved before the tables were kept); returns the tables mended.
int32_t MendUnwrittenHiscores(HiscoreTables& tables);

// The tie-break rating of a row's or result's driver: the rating of the driver's team, 0 for a
// driver outside the roster.
int32_t HiscoreRating(int32_t driver);

// True when the row ranks below the result in a table of that order.
bool RowIsWorse(const HiscoreRow& row, const PendingResult& result, HiscoreOrder order);

// Inserts the result into the eight rows: rows from its place on move down, the last is lost.
// The new row keeps the initials its place held. Returns the place, 0 to 7.
int32_t InsertHiscore(HiscoreRow* table, const PendingResult& result, HiscoreOrder order);

// The row the last insertion made and its place; the initials entry writes the row's initials.
extern HiscoreRow* HiscoreNewRow;
extern int32_t HiscoreNewPlace;

// The six insertions of the working record's pending result, one for each table; each then
// builds its page (the Arcade pages, or the Grand Prix card).
void InsertArcadeLapTime();
void InsertGpLapTime();
void InsertArcadeLadder();
void InsertGpLadder();
void InsertArcadeChampionship();
void InsertGpChampionship();

// True for a row whose first initial marks it empty.
inline bool HiscoreRowEmpty(const HiscoreRow& row) {
    return row.Initials[0] == HISCORE_EMPTY_MARK;
}

// The three initials of a row as a text safe to show: a character that is not a capital (nor
// the empty mark) becomes '?'. Four bytes.
void SafeInitials(char* destination, const HiscoreRow& row);

// The circuit a lap table of the pending result or a selector stands for: circuit 0 for no
// circuit or one past the tables.
int32_t HiscoreCircuit(int32_t circuit);
