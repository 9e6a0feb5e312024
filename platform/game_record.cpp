// The game record: its generator (and the machine's own one beside it), the range checks of a
// loaded record, the debug dump.
#include "platform/game_record.h"

#include <cstdlib>

#include "platform/debug.h"
#include "platform/link.h"

// Keeps the working game record and the code that draws random numbers from it, repairs it, prints
// it and fills it for a test. SanitizeGameRecord works on whatever record it is handed, while
// GameRandom, DumpGameRecord and SetupHiscoreTest go through Record, which must point at a record
// before they are called. Repairs run field by field through a Resets counter, and some later
// checks depend on fields repaired earlier.
GameRecord* Record = nullptr;

// The new seed is also the result, so each call changes the record. Seed 12345 gives 456774, which
// the 16-bit cast cuts to 63558. With these constants the seed passes through all 65536 values
// before it repeats.
uint16_t GameRandom() {
    Record->RandomSeed = static_cast<uint16_t>(Record->RandomSeed * 37u + 9u);
    return Record->RandomSeed;
}

// The range is worked out in 32 bits, so even the full 16-bit span of 65536 fits. For 3 to 6 the
// range is 4, and a rand() of 10 gives 3 + 2 = 5.
int16_t RandomRange(int16_t low, int16_t high) {
    const int32_t range = high - low + 1;
    if (range <= 0) return low;
    return static_cast<int16_t>(low + std::rand() % range);
}

namespace {

// Counts the fields SanitizeGameRecord puts back.
struct Resets {
    int32_t count = 0;

    // A byte-wide field outside [low, high] becomes `fallback`.
    template <typename T>
    void Range(T& field, int low, int high, T fallback) {
        // Both sides compare as int, so a negative int8_t field falls below a low of 0. T is
        // deduced from the field and the fallback alike, which is why callers write typed values
        // such as uint8_t{0}.
        if (field < low || field > high) {
            field = fallback;
            ++count;
        }
    }
    // As Range, but `extra` (a "none" value) is also allowed.
    template <typename T>
    void RangeOr(T& field, int low, int high, T extra, T fallback) {
        if (field != extra) Range(field, low, high, fallback);
    }
    // Each bad element is reset and counted on its own; its good neighbours keep their values.
    template <typename T, size_t N>
    void Each(T (&fields)[N], int low, int high, T fallback) {
        for (T& field : fields) Range(field, low, high, fallback);
    }
};

// A play list is good when every entry is a music number or the end mark and it has an end.
bool PlayListIsGood(const int8_t (&list)[CD_PLAY_LIST_LENGTH]) {
    // The scan goes on past the end mark, so the unused tail must hold valid entries too: 3, -1,
    // 40 fails. A list of 32 music numbers with no end mark fails as well.
    bool ended = false;
    for (int8_t entry : list) {
        if (entry == PLAY_LIST_END)
            ended = true;
        else if (entry < 0 || entry >= MUSIC_COUNT)
            return false;
    }
    return ended;
}

// Only the driver index is checked. Initials, times and scores stay as loaded, even in a row whose
// driver is put back to 0.
void SanitizeHiscoreRows(HiscoreRow* rows, int32_t count, Resets& resets) {
    for (int32_t i = 0; i < count; ++i)
        resets.Range(rows[i].Driver, 0, DRIVER_COUNT - 1, uint8_t{0});
}

}  // namespace

// The order matters: Language is settled before the effects volumes take their default from it,
// and GameType before it sets the highest round. The record is changed in place.
int32_t SanitizeGameRecord(GameRecord* record, uint8_t language) {
    GameRecord& r = *record;
    Resets reset;
    // The fallback is itself brought into range first, or resetting a bad Language could store
    // another bad one.
    if (language >= LANGUAGE_COUNT) language = 0;

    reset.Range(r.SequenceKind, 0, SEQUENCE_ARCADE_HISCORE_CREDITS,
                uint8_t{SEQUENCE_GP_HISCORE_CREDITS});
    reset.Range(r.Language, 0, LANGUAGE_COUNT - 1, language);
    reset.Range(r.CtrlConfig, 0, KEY_PRESET_COUNT - 1, uint8_t{0});
    reset.Range(r.CdMode, 0, 2, uint8_t{2});
    reset.Range(r.MusicVolume, 0, 100, uint8_t{80});
    reset.Range(r.CommentaryVolume, 0, 100, uint8_t{100});
    // Uses the repaired language, not the loaded one: 60 for language 0, 40 for the rest.
    const uint8_t effectsVolume = r.Language == 0 ? 60 : 40;
    reset.Range(r.InCarVolume, 0, 100, effectsVolume);
    reset.Range(r.AmbientVolume, 0, 100, effectsVolume);
    // The allowed modes have a gap at 3, so a plain range check would let that value through.
    if (r.EffectMode != 1 && r.EffectMode != 2 && r.EffectMode != 4 && r.EffectMode != 5) {
        r.EffectMode = 2;
        ++reset.count;
    }
    reset.Range(r.CdPlayMode, 0, 2, uint8_t{0});
    // A bad list is replaced whole and counts as one reset: entries 0 to 11 become those music
    // numbers and the other 20 become the end mark.
    if (!PlayListIsGood(r.CdPlayList)) {
        for (int32_t i = 0; i < CD_PLAY_LIST_LENGTH; ++i)
            r.CdPlayList[i] = static_cast<int8_t>(i < MUSIC_COUNT ? i : PLAY_LIST_END);
        ++reset.count;
    }

    reset.Each(r.Gears, 0, 1, uint8_t{1});
    reset.Each(r.Steer, 0, 1, uint8_t{1});
    reset.Each(r.Brakes, 0, 1, uint8_t{1});
    reset.Each(r.Downforce, 0, 4, uint8_t{2});
    reset.Each(r.Fuel, 4, 100, uint8_t{4});
    reset.Range(r.Weather, 0, 2, uint8_t{0});
    reset.Range(r.Tyres, 0, 1, uint8_t{0});
    reset.Range(r.Damage, 0, 1, uint8_t{0});
    reset.Range(r.Laps, 5, 100, uint8_t{5});
    reset.Range(r.Order, 0, 1, uint8_t{0});
    reset.Range(r.Boost, 0, 1, uint8_t{1});

    reset.Range(r.TwoPlayer, 0, 1, uint8_t{0});
    reset.Range(r.ArcadeMode, 0, 1, uint8_t{1});
    reset.Range(r.GameType, 0, 2, uint8_t{0});
    reset.Range(r.Difficulty, 0, 2, uint8_t{0});
    reset.Range(r.Rounds, 1, SEASON_ROUNDS, uint8_t{SEASON_ROUNDS});
    reset.Range(r.Duel, 0, 1, uint8_t{0});
    reset.Range(r.SeasonRounds, 0, SEASON_ROUNDS, uint8_t{0});
    reset.Range(r.Team1, 0, TEAM_COUNT - 1, int8_t{0});
    // -1 stays as it is, while -2 or 13 becomes team 1.
    reset.RangeOr(r.Team2, 0, TEAM_COUNT - 1, SECOND_CAR_NONE, int8_t{1});
    reset.Range(r.Driver1, 0, DRIVER_COUNT - 1, int8_t{0});
    reset.RangeOr(r.Driver2, 0, DRIVER_COUNT - 1, SECOND_CAR_NONE, int8_t{2});
    reset.RangeOr(r.Track, 0, CIRCUIT_COUNT - 1, TRACK_NONE, uint8_t{0});
    reset.Range(r.Session, 0, 2, uint8_t{2});

    HiscoreTables& h = r.Hiscores;
    // The two-dimensional table is walked as one run of 18 x 8 = 144 rows, which works because its
    // rows lie next to each other.
    SanitizeHiscoreRows(&h.ArcadeLaps[0][0], HISCORE_CIRCUITS * HISCORE_ROWS, reset);
    SanitizeHiscoreRows(&h.GrandPrixLaps[0][0], HISCORE_CIRCUITS * HISCORE_ROWS, reset);
    SanitizeHiscoreRows(h.ArcadeChampionship, HISCORE_ROWS, reset);
    SanitizeHiscoreRows(h.GrandPrixChampionship, HISCORE_ROWS, reset);
    SanitizeHiscoreRows(h.ArcadeLadder, HISCORE_ROWS, reset);
    SanitizeHiscoreRows(h.GrandPrixLadder, HISCORE_ROWS, reset);

    // A series round picks the round's circuit, wet flag and (in a ladder) the rival; 0 is no
    // round at all. The season runs to 18 rounds with the bonus circuit, the ladder to 12.
    const int maxRound = r.GameType == 2 ? LADDER_ROUNDS : CIRCUIT_COUNT;
    // The extra value and the fallback are the same, so a bad round ends the series. Round 14 is
    // kept in a championship but becomes -1 in a ladder.
    reset.RangeOr(r.Round, 1, maxRound, ROUND_NONE, ROUND_NONE);

    reset.Range(r.MachineNumber, 0, 1, uint8_t{0});
    // The depth is a count, not an index, so 16 means a full stack and is allowed.
    bool historyGood = r.ScreenHistoryDepth <= SCREEN_HISTORY_LENGTH;
    for (int32_t i = 0; i < SCREEN_HISTORY_LENGTH; ++i)
        if (r.ScreenHistory[i] > 255) historyGood = false;
    // The depth and the entries are only useful together, so one bad screen number empties the
    // whole stack, counted as one reset.
    if (!historyGood) {
        r.ScreenHistoryDepth = 0;
        for (int32_t i = 0; i < SCREEN_HISTORY_LENGTH; ++i) r.ScreenHistory[i] = 0;
        ++reset.count;
    }
    reset.Each(r.WetRounds, 0, 1, uint8_t{0});
    reset.Each(r.CircuitOrder, 0, CIRCUIT_COUNT - 1, uint8_t{0});

    reset.Range(r.CameraPreset, 0, CAMERA_PRESET_COUNT - 1, uint8_t{1});
    reset.Range(r.ScreenTilt, 0, 1, uint8_t{0});
    reset.Range(r.DrawDistance, 0, 3, uint8_t{2});
    reset.Range(r.CameraLocked, 0, 1, uint8_t{1});
    reset.Range(r.HudStyle, 0, 3, uint8_t{0});
    reset.Range(r.PlayerArrow, 0, 1, uint8_t{1});
    constexpr uint16_t hiddenModeBits = (1u << HIDDEN_MODE_COUNT) - 1;
    // With 11 modes the mask is 0x7FF. Unknown bits are dropped and known ones kept, so 0x0805
    // becomes 0x0005.
    if (r.CheatMode & ~hiddenModeBits) {
        r.CheatMode = static_cast<uint16_t>(r.CheatMode & hiddenModeBits);
        ++reset.count;
    }

    // The pending result is rewritten by every qualifying race before it is used; it is checked
    // all the same, as its driver and circuit index tables.
    struct PendingResult& p = r.PendingResult;
    // Driver is a 16-bit member of a packed struct, so it is compared directly rather than passed
    // to Range, whose plain reference needs an aligned field. Being unsigned, it needs only the
    // upper check.
    if (p.Driver >= DRIVER_COUNT) {
        p.Driver = 0;
        ++reset.count;
    }
    reset.Range(p.Circuit, 0, CIRCUIT_COUNT - 1, uint8_t{0});
    reset.Range(p.Kind, 0, RESULT_CHAMPIONSHIP, uint8_t{RESULT_SINGLE_RACE});
    return reset.count;
}

// Reads the record without changing it, so printing does not advance the random seed.
void DumpGameRecord() {
    const GameRecord& r = *Record;
    DebugPrint("INFO DUMP...");
    DebugPrint("Main Options:");
    DebugPrint("  Arcade mode %d, game type %d, difficulty %d, rounds %d, duel %d", r.ArcadeMode,
               r.GameType, r.Difficulty, r.Rounds, r.Duel);
    DebugPrint("  Two player %d, team 1 %d, driver 1 %d, team 2 %d, driver 2 %d", r.TwoPlayer,
               r.Team1, r.Driver1, r.Team2, r.Driver2);
    DebugPrint("  Track %d, session %d, round %d, season rounds %d", r.Track, r.Session, r.Round,
               r.SeasonRounds);
    DebugPrint("  Controls %d, analogue twist %d origin %d accelerate %d brake %d", r.CtrlConfig,
               r.AnalogTwist, r.AnalogOrig, r.AnalogAcc, r.AnalogBrk);
    DebugPrint("  CD mode %d, volumes %d %d %d %d, effect mode %d, play mode %d", r.CdMode,
               r.MusicVolume, r.CommentaryVolume, r.InCarVolume, r.AmbientVolume, r.EffectMode,
               r.CdPlayMode);
    DebugPrint("Setup Options:");
    for (int32_t player = 0; player < 2; ++player)
        DebugPrint("  Player %d: gears %d, steer %d, brakes %d, downforce %d, fuel %d", player + 1,
                   r.Gears[player], r.Steer[player], r.Brakes[player], r.Downforce[player],
                   r.Fuel[player]);
    DebugPrint("  Weather %d, tyres %d, damage %d, laps %d, order %d, boost %d", r.Weather, r.Tyres,
               r.Damage, r.Laps, r.Order, r.Boost);
    DebugPrint("  Camera %d, speed units %d, tilt %d, draw distance %d, locked %d", r.CameraPreset,
               r.SpeedUnits, r.ScreenTilt, r.DrawDistance, r.CameraLocked);
    DebugPrint("  HUD style %d, player arrow %d, display flags %d, screen %d %d", r.HudStyle,
               r.PlayerArrow, r.DisplayFlags, r.ScreenX, r.ScreenY);
    DebugPrint("Language %d", r.Language);
    DebugPrint("Demo mode %d", r.DemoMode);
    DebugPrint("Random seed %d", r.RandomSeed);
    DebugPrint("Race record %08x", RaceRecordChecksum(r));
    DebugPrint("Cheat mode %04x", r.CheatMode);
    DebugPrint("Machine number %d", r.MachineNumber);
    DebugPrint("CD play list:");
    // The length is tested before the entry is read, so a list without an end mark stops after 32
    // entries.
    for (int32_t i = 0; i < CD_PLAY_LIST_LENGTH && r.CdPlayList[i] != PLAY_LIST_END; ++i)
        DebugPrint("  %d: %d", i, r.CdPlayList[i]);
}

// Overwrites only the fields named here; the options and hiscore tables keep what they held.
// Driver 28 and circuit 17 lie inside the ranges SanitizeGameRecord allows.
void SetupHiscoreTest() {
    GameRecord& r = *Record;
    // A fixed seed makes GameRandom repeat the same numbers on each try, starting with 41357.
    r.RandomSeed = 0x1234;
    r.SequenceKind = SEQUENCE_ARCADE_HISCORE_CREDITS;
    // In milliseconds: a lap of 1:36.234.
    r.PendingResult.Time = 96234;
    r.PendingResult.Driver = 28;
    r.PendingResult.ScoreA = 4;
    r.PendingResult.ScoreB = 96;
    r.PendingResult.Circuit = 17;
    r.PendingResult.Kind = RESULT_SINGLE_RACE;
    r.ScreenWidth = 320;
    r.ScreenHeight = 240;
}
