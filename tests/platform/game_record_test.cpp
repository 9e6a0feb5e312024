// The game record: its stored layout, its generator and the machine's own one, the range checks
// of a loaded record.
#include "platform/game_record.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "host/host.h"
#include "tests/support/support.h"

namespace {

// Builds the value from single bytes, lowest byte first, so the result does not depend on the
// host's byte order and the field may start at an odd offset. The bytes 81 82 at the offset with
// width 2 give 0x8281. The width must be at most 4, since a fifth byte would need a shift of 32
// bits.
uint32_t ReadRaw(const void* base, size_t offset, size_t width) {
    uint32_t value = 0;
    const auto* bytes = static_cast<const uint8_t*>(base) + offset;
    for (size_t i = 0; i < width; ++i) value |= uint32_t{bytes[i]} << (8 * i);
    return value;
}

// One row of the layout table. The offset and width are written out by hand instead of being taken
// from the compiler, so a member that is moved, resized or padded no longer matches its row and
// the layout test fails.
struct FieldCase {
    // The member expression as text, made by the FIELD macro. It labels a failure through
    // SCOPED_TRACE.
    const char* field;
    size_t offset;
    size_t width;
    // A plain function pointer is enough because the lambda in FIELD captures nothing. The lambda
    // casts the value to the member's own type, so signed and unsigned members share one
    // signature.
    void (*write)(GameRecord& record, uint32_t value);
};

// One field of the record: its name, where it lies, and a writer of a value into it.
// clang-format off
#define FIELD(expr, offset, width)                                              \
    FieldCase{#expr, offset, width, [](GameRecord& r, uint32_t v) {             \
        r.expr = static_cast<std::remove_reference_t<decltype(r.expr)>>(v);     \
    }}
// clang-format on

const FieldCase kFields[] = {
    FIELD(LoadDefaults, 0x000, 1),
    FIELD(SequenceKind, 0x001, 1),
    FIELD(IdleRuns, 0x002, 1),
    FIELD(Language, 0x003, 1),
    FIELD(DemoMode, 0x004, 1),
    FIELD(RandomSeed, 0x005, 2),
    FIELD(Reserved007[0], 0x007, 1),
    FIELD(Reserved007[91], 0x062, 1),
    FIELD(Reserved063[0], 0x063, 1),
    FIELD(Reserved063[14], 0x071, 1),
    FIELD(ScreenWidth, 0x072, 4),
    FIELD(ScreenHeight, 0x076, 4),
    FIELD(Reserved07A[13], 0x087, 1),
    FIELD(Reserved07A[16], 0x08a, 1),
    FIELD(CtrlConfig, 0x08b, 1),
    FIELD(AnalogTwist, 0x08c, 1),
    FIELD(AnalogOrig, 0x08d, 1),
    FIELD(AnalogAcc, 0x08e, 1),
    FIELD(AnalogBrk, 0x08f, 1),
    FIELD(CdMode, 0x090, 1),
    FIELD(MusicVolume, 0x091, 1),
    FIELD(CommentaryVolume, 0x092, 1),
    FIELD(InCarVolume, 0x093, 1),
    FIELD(AmbientVolume, 0x094, 1),
    FIELD(EffectMode, 0x095, 1),
    FIELD(CdPlayMode, 0x096, 1),
    FIELD(CdPlayList[0], 0x097, 1),
    FIELD(CdPlayList[31], 0x0b6, 1),
    FIELD(Gears[0], 0x0b7, 1),
    FIELD(Gears[1], 0x0b8, 1),
    FIELD(Steer[1], 0x0ba, 1),
    FIELD(Brakes[1], 0x0bc, 1),
    FIELD(Downforce[1], 0x0be, 1),
    FIELD(Fuel[1], 0x0c0, 1),
    FIELD(Weather, 0x0c1, 1),
    FIELD(Tyres, 0x0c2, 1),
    FIELD(Damage, 0x0c3, 1),
    FIELD(Laps, 0x0c4, 1),
    FIELD(Order, 0x0c5, 1),
    FIELD(Boost, 0x0c6, 1),
    FIELD(ScreenX, 0x0c7, 1),
    FIELD(ScreenY, 0x0c8, 1),
    FIELD(TwoPlayer, 0x0c9, 1),
    FIELD(ArcadeMode, 0x0ca, 1),
    FIELD(GameType, 0x0cb, 1),
    FIELD(Difficulty, 0x0cc, 1),
    FIELD(Rounds, 0x0cd, 1),
    FIELD(Duel, 0x0ce, 1),
    FIELD(SeasonRounds, 0x0cf, 1),
    FIELD(Team1, 0x0d0, 1),
    FIELD(Team2, 0x0d1, 1),
    FIELD(Driver1, 0x0d2, 1),
    FIELD(Driver2, 0x0d3, 1),
    FIELD(Track, 0x0d4, 1),
    FIELD(Session, 0x0d5, 1),
    FIELD(StartSession, 0x0d6, 1),
    FIELD(Hiscores.ArcadeLaps[0][0].Initials[0], 0x0d7, 1),
    FIELD(Hiscores.ArcadeLaps[0][0].Driver, 0x0da, 1),
    FIELD(Hiscores.ArcadeLaps[0][1].LapTime, 0x0e3, 4),
    FIELD(Hiscores.ArcadeLaps[17][7].LapTime, 0x553, 4),
    FIELD(Hiscores.GrandPrixLaps[0][0].Initials[2], 0x559, 1),
    FIELD(Hiscores.GrandPrixLaps[5][3].Driver, 0x557 + (5 * 8 + 3) * 8 + 3, 1),
    FIELD(Hiscores.ArcadeChampionship[0].ScoreA, 0x9db, 2),
    FIELD(Hiscores.ArcadeChampionship[0].ScoreB, 0x9dd, 2),
    FIELD(Hiscores.GrandPrixChampionship[7].ScoreB, 0xa55, 2),
    FIELD(Hiscores.ArcadeLadder[0].Initials[0], 0xa57, 1),
    FIELD(Hiscores.GrandPrixLadder[7].Driver, 0xad2, 1),
    FIELD(Hiscores.GrandPrixLadder[7].ScoreB, 0xad5, 2),
    FIELD(Round, 0xad7, 1),
    FIELD(DriverPoints[0], 0xad8, 1),
    FIELD(DriverPoints[34], 0xafa, 1),
    FIELD(Reserved0AFB[0], 0xafb, 1),
    FIELD(MachineNumber, 0xaff, 1),
    FIELD(ScreenHistoryDepth, 0xb00, 1),
    FIELD(ScreenHistory[0], 0xb01, 2),
    FIELD(ScreenHistory[15], 0xb1f, 2),
    FIELD(WetRounds[0], 0xb21, 1),
    FIELD(WetRounds[17], 0xb32, 1),
    FIELD(CircuitOrder[0], 0xb33, 1),
    FIELD(CircuitOrder[17], 0xb44, 1),
    FIELD(CameraPreset, 0xb45, 1),
    FIELD(SpeedUnits, 0xb46, 1),
    FIELD(ScreenTilt, 0xb47, 1),
    FIELD(DrawDistance, 0xb48, 1),
    FIELD(CameraLocked, 0xb49, 1),
    FIELD(HudStyle, 0xb4a, 1),
    FIELD(PlayerArrow, 0xb4b, 1),
    FIELD(DisplayFlags, 0xb4c, 1),
    FIELD(LadderChances, 0xb4d, 1),
    FIELD(CustomCamera[0], 0xb4e, 2),
    FIELD(CustomCamera[3], 0xb54, 2),
    FIELD(CheatMode, 0xb56, 2),
    FIELD(Reserved0B58[0], 0xb58, 1),
    FIELD(Reserved0B58[127], 0xbd7, 1),
    FIELD(PendingResult.Time, 0xbd8, 4),
    FIELD(PendingResult.Driver, 0xbdc, 2),
    FIELD(PendingResult.ScoreA, 0xbde, 2),
    FIELD(PendingResult.ScoreB, 0xbe0, 2),
    FIELD(PendingResult.Circuit, 0xbe2, 1),
    FIELD(PendingResult.Kind, 0xbe3, 1),
    FIELD(ButtonMap[0], 0xbe4, 4),
    FIELD(ButtonMap[15], 0xc20, 4),
    FIELD(AxisMap[0], 0xc24, 1),
    FIELD(AxisMap[3], 0xc27, 1),
};

// Writes each listed field through its member name and reads it back through its raw offset, which
// ties the C++ declaration to the stored format. A change that fails here would misread records
// that are already stored.
TEST(GameRecordLayout, EveryFieldLandsAtItsStoredOffsetAndWidth) {
    // 3112 is 0xc28, one past the last listed byte, AxisMap[3] at 0xc27, so there is no padding at
    // the end of the record.
    EXPECT_EQ(sizeof(GameRecord), 3112u);
    for (const FieldCase& c : kFields) {
        SCOPED_TRACE(c.field);
        // A fresh zeroed record for each field lets the scan below treat a nonzero byte outside
        // the field as a stray write.
        GameRecord record{};
        // The four bytes of the pattern differ, so swapped bytes show up, and each has its top bit
        // set, so a signed field is tested with a negative value. Width 1 gives 0x81 and width 2
        // gives 0x8281. Width 4 takes the full mask separately because shifting a 32-bit value by
        // 32 is undefined.
        const uint32_t value = 0x84838281u & (c.width == 4 ? ~0u : (1u << (8 * c.width)) - 1);
        c.write(record, value);
        EXPECT_EQ(ReadRaw(&record, c.offset, c.width), value);
        // Nothing outside the field's own bytes changed.
        const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
        // Checks each byte outside the field's range, which catches a member wider than its row
        // says: the value alone could still read back correctly. The ASSERT ends the whole test at
        // the first stray byte, so later fields are then not examined.
        for (size_t i = 0; i < sizeof record; ++i) {
            if (i < c.offset || i >= c.offset + c.width) {
                ASSERT_EQ(bytes[i], 0) << "byte " << i;
            }
        }
    }
}

// GameRandom works on the record that the global Record points to, so Record has to be set before
// the first draw. The seed itself is not handed out first: from 12345 the first draw is already
// 63558.
TEST(GameRandom, DrawsTheSequenceFromTheStartUpSeed) {
    GameRecord record{};
    Record = &record;
    record.RandomSeed = 12345;
    EXPECT_EQ(GameRandom(), 63558);
    EXPECT_EQ(GameRandom(), 57895);
    EXPECT_EQ(GameRandom(), 44972);
    EXPECT_EQ(GameRandom(), 25573);
    // The new seed is the value just drawn, so the stored seed alone decides how the sequence goes
    // on. The unary plus hands the macro an int copy instead of a reference to a two-byte member
    // at odd offset 5.
    EXPECT_EQ(+record.RandomSeed, 25573);
}

// There are 65536 possible 16-bit values, so 65536 draws without a repeat must have produced each
// of them once. A change to the generator's constants can easily shorten this cycle.
TEST(GameRandom, RunsThroughAllValuesBeforeRepeating) {
    GameRecord record{};
    Record = &record;
    record.RandomSeed = 12345;
    std::vector<bool> seen(65536, false);
    for (int i = 0; i < 65536; ++i) {
        const uint16_t value = GameRandom();
        ASSERT_FALSE(seen[value]) << "repeated after " << i << " draws";
        seen[value] = true;
    }
    // The last draw of the full cycle leads back to the starting seed, so the sequence then begins
    // again in the same order.
    EXPECT_EQ(+record.RandomSeed, 12345);
}

// Both bounds are inclusive: a range of 1 to 7 has seven possible results. The set collects the
// distinct values over 2000 draws, while the assertions in the loop reject anything outside.
TEST(RandomRangeTest, StaysWithinItsBoundsAndReachesThemAll) {
    std::srand(7);
    std::set<int16_t> seen;
    for (int i = 0; i < 2000; ++i) {
        const int16_t v = RandomRange(1, 7);
        ASSERT_GE(v, 1);
        ASSERT_LE(v, 7);
        seen.insert(v);
    }
    // With the bounds already checked, seven distinct values can only be 1 to 7, so neither end is
    // left out.
    EXPECT_EQ(seen.size(), 7u);
    // Equal bounds leave a single possible value, and negative bounds are allowed.
    EXPECT_EQ(RandomRange(-3, -3), -3);
    EXPECT_EQ(RandomRange(5, 4), 5) << "an empty range gives low rather than dividing by 0";
    // This range holds 65536 values, a count that does not fit in 16 bits. The loop checks no
    // result, since any int16_t lies within these bounds; it is there to run the arithmetic at its
    // extreme.
    for (int i = 0; i < 100; ++i) {
        const int16_t v = RandomRange(-32768, 32767);
        (void)v;  // the whole 16-bit range: no overflow
    }
}

// A record as the front end's defaults leave it: every checked field in range.
GameRecord DefaultRecord() {
    // Starts from zero and then sets the fields whose default is something else. Some of these are
    // required and not mere preference: the sanitizing cases show that 0 is rejected for
    // EffectMode, Rounds and Round, for example.
    GameRecord r{};
    r.SequenceKind = SEQUENCE_GP_HISCORE_CREDITS;
    r.AnalogTwist = 0x66;
    r.AnalogAcc = 0xcc;
    r.AnalogBrk = 0xcc;
    r.CdMode = 2;
    r.MusicVolume = 80;
    r.CommentaryVolume = 100;
    r.InCarVolume = 60;
    r.AmbientVolume = 60;
    // The accepted effect modes are not one unbroken run: the cases below reject 0 and 3 but keep
    // 5, so a simple upper limit would not do.
    r.EffectMode = 2;
    // Entries 0 to 11 hold their own index and the rest hold -1, which ends the list. The cases
    // below rely on this shape: a repaired entry 5 reads 5 again, and entry 12 reads 0xff.
    for (int i = 0; i < CD_PLAY_LIST_LENGTH; ++i)
        r.CdPlayList[i] = static_cast<int8_t>(i < 12 ? i : -1);
    r.Gears[0] = r.Gears[1] = r.Steer[0] = r.Steer[1] = r.Brakes[0] = r.Brakes[1] = 1;
    r.Downforce[0] = r.Downforce[1] = 2;
    r.Fuel[0] = r.Fuel[1] = 4;
    r.Laps = 5;
    r.Boost = 1;
    r.ArcadeMode = 1;
    r.Rounds = 17;
    r.Team2 = 1;
    r.Driver2 = 2;
    r.Session = 2;
    r.StartSession = 2;
    // Fills only the arcade lap tables. The other score tables keep their zero rows, which also
    // pass because driver 0 is in range. Driver 34 is the highest number accepted; 35 is reset.
    for (auto& circuit : r.Hiscores.ArcadeLaps)
        for (HiscoreRow& row : circuit) row = {{'-', '-', '-'}, 34, {HISCORE_NO_TIME}};
    // Round has to be set because 0 is out of range. Of the values below 1 that the cases try, 0
    // and -2 are both put back to -1.
    r.Round = -1;
    r.CameraPreset = 1;
    r.DrawDistance = 2;
    r.CameraLocked = 1;
    r.PlayerArrow = 1;
    r.DisplayFlags = 1;
    r.CustomCamera[1] = 348;
    r.CustomCamera[2] = 46;
    r.CustomCamera[3] = 1064;
    return r;
}

// The baseline for the damage cases: they expect a count of exactly 1, which holds only if the
// undamaged record needs no repair. The byte comparison also catches a field that was changed
// without being counted.
TEST(SanitizeGameRecord, LeavesAGoodRecordAlone) {
    const GameRecord good = DefaultRecord();
    GameRecord record = good;
    EXPECT_EQ(SanitizeGameRecord(&record, 0), 0);
    EXPECT_EQ(std::memcmp(&record, &good, sizeof record), 0);
}

// One damaged field, or one value at the edge of its range that must survive, with the raw
// contents expected after sanitizing.
struct SanitizeCase {
    const char* what;
    void (*damage)(GameRecord& r);
    size_t offset;  // the byte or u16 looked at afterwards
    size_t width;
    // Compared with the unsigned bytes that ReadRaw returns, so a one-byte field holding -1 is
    // written here as 0xff and not as -1.
    int32_t expected;
    bool reset;  // whether the damage counts as one reset field
};

// The damage is pasted into the lambda as a statement. Damage in several steps is joined by the
// comma operator inside parentheses, because a bare comma would split the macro's arguments. Here
// the offset and width do come from the compiler, as the layout test already checks them against
// the stored format.
#define CASE(what, damage, field, expected, reset)                        \
    SanitizeCase {                                                        \
        what, [](GameRecord& r) { damage; }, offsetof(GameRecord, field), \
            sizeof(std::declval<GameRecord>().field), expected, reset     \
    }

// The language fallback handed to every case below is 3.
const SanitizeCase kSanitizeCases[] = {
    CASE("sequence kind 5", r.SequenceKind = 5, SequenceKind, 3, true),
    CASE("sequence kind 4 kept", r.SequenceKind = 4, SequenceKind, 4, false),
    CASE("language 6 takes the fallback", r.Language = 6, Language, 3, true),
    CASE("language 5 kept", r.Language = 5, Language, 5, false),
    CASE("key preset 8", r.CtrlConfig = 8, CtrlConfig, 0, true),
    CASE("key preset 7 kept", r.CtrlConfig = 7, CtrlConfig, 7, false),
    CASE("cd mode 3", r.CdMode = 3, CdMode, 2, true),
    CASE("music volume 101", r.MusicVolume = 101, MusicVolume, 80, true),
    CASE("music volume 100 kept", r.MusicVolume = 100, MusicVolume, 100, false),
    CASE("commentary volume 255", r.CommentaryVolume = 255, CommentaryVolume, 100, true),
    CASE("in-car volume 101, English", r.InCarVolume = 101, InCarVolume, 60, true),
    CASE("ambient volume 101, Italian", (r.Language = 4, r.AmbientVolume = 101), AmbientVolume, 40,
         true),
    CASE("effect mode 0", r.EffectMode = 0, EffectMode, 2, true),
    CASE("effect mode 3", r.EffectMode = 3, EffectMode, 2, true),
    CASE("effect mode 5 kept", r.EffectMode = 5, EffectMode, 5, false),
    CASE("play mode 3", r.CdPlayMode = 3, CdPlayMode, 0, true),
    CASE("play list entry 12", r.CdPlayList[5] = 12, CdPlayList[5], 5, true),
    CASE("play list entry -2", r.CdPlayList[5] = -2, CdPlayList[5], 5, true),
    CASE("play list without an end",
         for (auto& e
              : r.CdPlayList) e = 1,
         CdPlayList[12], 0xff, true),
    CASE("play list of 31 entries kept", (std::memset(r.CdPlayList, 11, 31), r.CdPlayList[31] = -1),
         CdPlayList[30], 11, false),
    CASE("gears 2", r.Gears[1] = 2, Gears[1], 1, true),
    CASE("steering aid 2", r.Steer[0] = 2, Steer[0], 1, true),
    CASE("braking aid 9", r.Brakes[1] = 9, Brakes[1], 1, true),
    CASE("downforce 5", r.Downforce[1] = 5, Downforce[1], 2, true),
    CASE("downforce 4 kept", r.Downforce[0] = 4, Downforce[0], 4, false),
    CASE("fuel 3", r.Fuel[0] = 3, Fuel[0], 4, true),
    CASE("fuel 101", r.Fuel[1] = 101, Fuel[1], 4, true),
    CASE("fuel 100 kept", r.Fuel[1] = 100, Fuel[1], 100, false),
    CASE("weather 3", r.Weather = 3, Weather, 0, true),
    CASE("tyres 2", r.Tyres = 2, Tyres, 0, true),
    CASE("damage 2", r.Damage = 2, Damage, 0, true),
    CASE("laps 4", r.Laps = 4, Laps, 5, true),
    CASE("laps 101", r.Laps = 101, Laps, 5, true),
    CASE("laps 100 kept", r.Laps = 100, Laps, 100, false),
    CASE("order 2", r.Order = 2, Order, 0, true),
    CASE("boost 2", r.Boost = 2, Boost, 1, true),
    CASE("two player 2", r.TwoPlayer = 2, TwoPlayer, 0, true),
    CASE("arcade mode 2", r.ArcadeMode = 2, ArcadeMode, 1, true),
    CASE("game type 3", r.GameType = 3, GameType, 0, true),
    CASE("difficulty 3", r.Difficulty = 3, Difficulty, 0, true),
    CASE("rounds 0", r.Rounds = 0, Rounds, 17, true),
    CASE("rounds 18", r.Rounds = 18, Rounds, 17, true),
    CASE("rounds 1 kept", r.Rounds = 1, Rounds, 1, false),
    CASE("duel 2", r.Duel = 2, Duel, 0, true),
    CASE("season rounds 18", r.SeasonRounds = 18, SeasonRounds, 0, true),
    CASE("season rounds 17 kept", r.SeasonRounds = 17, SeasonRounds, 17, false),
    CASE("team 1 13", r.Team1 = 13, Team1, 0, true),
    CASE("team 1 -1", r.Team1 = -1, Team1, 0, true),
    CASE("team 2 13", r.Team2 = 13, Team2, 1, true),
    CASE("team 2 -2", r.Team2 = -2, Team2, 1, true),
    CASE("team 2 none kept", r.Team2 = -1, Team2, 0xff, false),
    CASE("driver 1 35", r.Driver1 = 35, Driver1, 0, true),
    CASE("driver 1 34 kept", r.Driver1 = 34, Driver1, 34, false),
    CASE("driver 2 35", r.Driver2 = 35, Driver2, 2, true),
    CASE("driver 2 none kept", r.Driver2 = -1, Driver2, 0xff, false),
    CASE("track 18", r.Track = 18, Track, 0, true),
    CASE("track 17 kept", r.Track = 17, Track, 17, false),
    CASE("track none kept", r.Track = 255, Track, 255, false),
    CASE("session 3", r.Session = 3, Session, 2, true),
    CASE("lap row driver 35", r.Hiscores.ArcadeLaps[17][7].Driver = 35,
         Hiscores.ArcadeLaps[17][7].Driver, 0, true),
    CASE("grand prix lap row driver 40", r.Hiscores.GrandPrixLaps[3][0].Driver = 40,
         Hiscores.GrandPrixLaps[3][0].Driver, 0, true),
    CASE("championship row driver 200", r.Hiscores.GrandPrixChampionship[7].Driver = 200,
         Hiscores.GrandPrixChampionship[7].Driver, 0, true),
    CASE("ladder row driver 35", r.Hiscores.ArcadeLadder[0].Driver = 35,
         Hiscores.ArcadeLadder[0].Driver, 0, true),
    CASE("ladder row driver 34 kept", r.Hiscores.GrandPrixLadder[7].Driver = 34,
         Hiscores.GrandPrixLadder[7].Driver, 34, false),
    CASE("round 0", r.Round = 0, Round, 0xff, true),
    CASE("round -2", r.Round = -2, Round, 0xff, true),
    CASE("round 19", r.Round = 19, Round, 0xff, true),
    CASE("round 18 of a season kept", (r.GameType = 1, r.Round = 18), Round, 18, false),
    CASE("round 13 of the ladder", (r.GameType = 2, r.Round = 13), Round, 0xff, true),
    CASE("round 12 of the ladder kept", (r.GameType = 2, r.Round = 12), Round, 12, false),
    CASE("machine number 2", r.MachineNumber = 2, MachineNumber, 0, true),
    CASE("history depth 17", (r.ScreenHistoryDepth = 17, r.ScreenHistory[2] = 9), ScreenHistory[2],
         0, true),
    CASE("history depth 16 kept", r.ScreenHistoryDepth = 16, ScreenHistoryDepth, 16, false),
    CASE("history entry 256", (r.ScreenHistoryDepth = 3, r.ScreenHistory[15] = 256),
         ScreenHistoryDepth, 0, true),
    CASE("history entry 255 kept", r.ScreenHistory[15] = 255, ScreenHistory[15], 255, false),
    CASE("wet flag 2", r.WetRounds[17] = 2, WetRounds[17], 0, true),
    CASE("circuit order 18", r.CircuitOrder[17] = 18, CircuitOrder[17], 0, true),
    CASE("circuit order 17 kept", r.CircuitOrder[0] = 17, CircuitOrder[0], 17, false),
    CASE("camera preset 15", r.CameraPreset = 15, CameraPreset, 1, true),
    CASE("camera preset 14 kept", r.CameraPreset = 14, CameraPreset, 14, false),
    CASE("screen tilt 2", r.ScreenTilt = 2, ScreenTilt, 0, true),
    CASE("draw distance 4", r.DrawDistance = 4, DrawDistance, 2, true),
    CASE("camera locked 2", r.CameraLocked = 2, CameraLocked, 1, true),
    CASE("hud style 4", r.HudStyle = 4, HudStyle, 0, true),
    CASE("player arrow 2", r.PlayerArrow = 2, PlayerArrow, 1, true),
    CASE("hidden mode bit 11", r.CheatMode = 0x0810, CheatMode, 0x0010, true),
    CASE("hidden modes 0 to 10 kept", r.CheatMode = 0x07ff, CheatMode, 0x07ff, false),
    CASE("pending driver 35", r.PendingResult.Driver = 35, PendingResult.Driver, 0, true),
    CASE("pending circuit 18", r.PendingResult.Circuit = 18, PendingResult.Circuit, 0, true),
    CASE("pending kind 3", r.PendingResult.Kind = 3, PendingResult.Kind, 0, true),
};

// Covers both sides of a limit where the table has a pair: music volume 101 becomes 80 and counts
// as one reset, while 100 stays and counts as none. Some limits depend on another field: round 18
// is kept with game type 1, but round 13 is reset with game type 2.
TEST(SanitizeGameRecord, PutsEachFieldBackIntoItsRange) {
    for (const SanitizeCase& c : kSanitizeCases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a new good record, so damage does not carry over and the count
        // belongs to this case alone.
        GameRecord record = DefaultRecord();
        c.damage(record);
        // Fields repaired together count once. A history depth of 17 also clears the history
        // entries, and an entry of 256 also sets the depth to 0, yet both cases expect a count of
        // 1.
        EXPECT_EQ(SanitizeGameRecord(&record, 3), c.reset ? 1 : 0);
        // The contents are checked as well as the count, because a repair may keep part of a
        // value: CheatMode 0x0810 loses only bit 11 and becomes 0x0010.
        EXPECT_EQ(ReadRaw(&record, c.offset, c.width), static_cast<uint32_t>(c.expected));
    }
}

TEST(SanitizeGameRecord, AnyBytesComeOutInRange) {
    // Whatever a damaged file holds, one pass leaves nothing for a second pass to mend.
    std::mt19937 random(7);
    // Record 0 is filled with zeros and the other 49 with random bytes. The fixed seed gives the
    // same bytes on each run, so a failure can be repeated.
    std::vector<GameRecord> records(50);
    for (size_t n = 0; n < records.size(); ++n) {
        auto* bytes = reinterpret_cast<uint8_t*>(&records[n]);
        for (size_t i = 0; i < sizeof(GameRecord); ++i)
            bytes[i] = n == 0 ? 0 : static_cast<uint8_t>(random());
    }
    for (GameRecord& record : records) {
        // Even the all-zero record needs repair, since zero is out of range for fields such as
        // Rounds and EffectMode. The fallback language 9 is itself out of range on purpose.
        EXPECT_GT(SanitizeGameRecord(&record, 9), 0);
        // A record with a bad language would take the fallback 9, so this holds only if the
        // fallback is brought into range too.
        EXPECT_LT(record.Language, LANGUAGE_COUNT);
        // A second pass that finds nothing shows that the repairs agree with each other. It would
        // fail if resetting one field, such as GameType, left another, such as Round, outside the
        // limit that now applies.
        EXPECT_EQ(SanitizeGameRecord(&record, 9), 0);
    }
}

// DumpGameRecord prints from the global Record, so that is set first. The seed 4321 differs from
// the default of 0, which shows that the printed number comes from this record.
TEST(DumpGameRecord, PrintsTheOptionsAndThePlayList) {
    GameRecord record = DefaultRecord();
    record.RandomSeed = 4321;
    Record = &record;
    std::vector<std::string> lines;
    host::SetDebugSink(testing_support::CollectDebugText, &lines);
    DumpGameRecord();
    // The sink was given a pointer to the local vector, so it is removed before that vector goes
    // out of scope, and before the checks read it.
    host::SetDebugSink(nullptr, nullptr);
    // Looks for the text inside any single collected line. The order of the lines is not checked.
    auto has = [&](const std::string& text) {
        for (const std::string& line : lines)
            if (line.find(text) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(has("Main Options:"));
    EXPECT_TRUE(has("Setup Options:"));
    EXPECT_TRUE(has("Random seed 4321"));
    EXPECT_TRUE(has("11: 11"));
    // Entry 11 is the last track of the default list and entry 12 holds -1, so the printed list
    // must stop at the end marker and not run through all the slots.
    EXPECT_FALSE(has("12: "));
}

// The record starts zeroed, so each nonzero value checked below must have been written by
// SetupHiscoreTest. It writes through the global Record, which has to point to a live record
// before the call.
TEST(SetupHiscoreTest, LeavesTheFixedResult) {
    GameRecord record{};
    Record = &record;
    SetupHiscoreTest();
    EXPECT_EQ(+record.RandomSeed, 0x1234);
    EXPECT_EQ(record.SequenceKind, SEQUENCE_ARCADE_HISCORE_CREDITS);
    // The unary plus is used on the multi-byte members, here and above, to pass a copy. One-byte
    // members such as Circuit and Kind have no alignment to respect and are passed directly.
    EXPECT_EQ(+record.PendingResult.Time, 96234u);
    EXPECT_EQ(+record.PendingResult.Driver, 28);
    EXPECT_EQ(+record.PendingResult.ScoreA, 4);
    EXPECT_EQ(+record.PendingResult.ScoreB, 96);
    EXPECT_EQ(record.PendingResult.Circuit, 17);
    EXPECT_EQ(record.PendingResult.Kind, RESULT_SINGLE_RACE);
    EXPECT_EQ(+record.ScreenWidth, 320u);
    EXPECT_EQ(+record.ScreenHeight, 240u);
}

}  // namespace
