// The front end's information tables: the fill rules by language, the team and driver chain,
// the agreement with the rosters, circuit table and default circuits, and the CD programme.
#include "frontend/content/content_tables.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "frontend/engine/screen_engine.h"
#include "frontend/screens/file_screen.h"
#include "platform/game_record.h"
#include "platform/memory_pool.h"
#include "race/circuit_table.h"
#include "race/rosters.h"
#include "tests/support/record_pool.h"
#include "tools/default_circuits.h"
#include "tools/default_fonts.h"

namespace {

// Runs the front end's content fill against a game record and checks the global tables and page
// state it leaves behind. Every test goes through Build, which stores a language in the record and
// runs the fill, and then reads the results. Because those results are globals, what a test sets
// before Build shows what the fill resets, and repeated builds within one test show that a new
// fill replaces the old texts. The other tables, such as the rosters and default circuits, serve
// as the reference values.
class ContentTablesTest : public testing_support::RecordPoolTest {
protected:
    // The engine block is cleared after the base set-up, so the circuit count checked later comes
    // from the fill and not from an earlier test.
    void SetUp() override {
        RecordPoolTest::SetUp();
        ScreenEngineState = ScreenEngineBlock{};
    }
    void TearDown() override { RecordPoolTest::TearDown(); }
    // The language has to be in the record before the fill runs, since the fill chooses its texts
    // by it.
    void Build(uint8_t language) {
        record_.Language = language;
        InitFrontEndContent();
    }
};

TEST_F(ContentTablesTest, PlacesTakeTheGermanFormOnlyInGerman) {
    const struct {
        uint8_t language;
        const char* teamOne;   // last season's champions
        const char* newcomer;  // a driver without a race
        const char* nation;    // the first driver's nationality
        const char* country;   // the first circuit's country
    } cases[] = {
        {0, "1st", "N/A", "British", "Istravia"},    {1, "1st", "N/A", "Britannique", "Istravie"},
        {2, "1.", "-", "Brite", "Istravien"},        {3, "1st", "N/A", "Brit&nico", "Istravia"},
        {4, "1st", "N/A", "Britannico", "Istravia"}, {5, "1st", "N/A", "British", "Istravia"},
    };
    // Language 5 expects the same texts as language 0, and only language 2 expects the "1." and
    // "-" forms.
    for (const auto& c : cases) {
        SCOPED_TRACE(int{c.language});
        Build(c.language);
        EXPECT_STREQ(TeamInfoTable[1].LastPlace, c.teamOne);
        EXPECT_STREQ(DriverInfoTable[20].LastPlace, c.newcomer);
        EXPECT_STREQ(DriverInfoTable[0].Nationality, c.nation);
        EXPECT_STREQ(CircuitInfoTable[0].Country, c.country);
    }
    // The same rows are refilled in German, French and English in turn, so a place left over from
    // the previous language would fail.
    Build(2);
    EXPECT_STREQ(TeamInfoTable[0].LastPlace, "2.");
    EXPECT_STREQ(TeamInfoTable[11].LastPlace, "-");
    Build(1);
    EXPECT_STREQ(TeamInfoTable[0].LastPlace, "2nd");
    EXPECT_STREQ(TeamInfoTable[10].LastPlace, "12th");
    Build(0);
    EXPECT_STREQ(TeamInfoTable[0].LastPlace, "2nd");
    EXPECT_STREQ(TeamInfoTable[4].LastPlace, "7th");
    EXPECT_STREQ(TeamInfoTable[10].LastPlace, "12th");
}

TEST_F(ContentTablesTest, TheTeamsChainTheirDriversToTheLastOne) {
    Build(0);
    EXPECT_EQ(TeamInfoCount, TEAM_COUNT);
    EXPECT_EQ(DriverInfoCount, DRIVER_COUNT);
    EXPECT_EQ(CircuitInfoCount, CIRCUIT_COUNT);
    EXPECT_EQ(MusicTitleCount, MUSIC_COUNT);
    EXPECT_EQ(ScreenEngineState.CircuitCount, 17);
    EXPECT_EQ(TeamInfoTable[0].FirstDriverId, 0);
    for (int32_t t = 0; t < TEAM_COUNT; ++t) {
        SCOPED_TRACE(t);
        const TeamInfo& team = TeamInfoTable[t];
        // After a fill the selection stands on the team's first driver, with no offset.
        EXPECT_EQ(team.SelectedDriver, team.FirstDriverId);
        EXPECT_EQ(team.PairOffset, 0);
        EXPECT_GE(team.DriverCount, 2);
        EXPECT_LE(team.DriverCount, 4);
        // The end is exclusive: a first team with two drivers covers ids 0 and 1, and the next
        // team must start at 2. This leaves no gap or overlap in the chain.
        const int32_t end = team.FirstDriverId + team.DriverCount;
        // The last team has no following row to compare with.
        if (t + 1 < TEAM_COUNT) {
            EXPECT_EQ(TeamInfoTable[t + 1].FirstDriverId, end);
        }
        // The lookup from driver to team has to agree with the ranges stored in the team rows.
        for (int32_t d = team.FirstDriverId; d < end; ++d) EXPECT_EQ(TeamOfDriver(d), t);
    }
    EXPECT_EQ(
        TeamInfoTable[TEAM_COUNT - 1].FirstDriverId + TeamInfoTable[TEAM_COUNT - 1].DriverCount - 1,
        34);
}

TEST_F(ContentTablesTest, NamesAreTheRacesOwn) {
    Build(0);
    // The rosters are filled by their own calls, which must come before the comparisons below.
    InitDriverRoster();
    InitTeamRoster();
    for (int32_t t = 0; t < TEAM_COUNT; ++t) {
        EXPECT_STREQ(TeamInfoTable[t].Name, TeamRoster[t].Name);
        EXPECT_STREQ(TeamInfoTable[t].EngineMaker, TeamRoster[t].Engine);
        EXPECT_EQ(TeamFirstDriver(t), TeamInfoTable[t].FirstDriverId);
    }
    for (int32_t d = 0; d < DRIVER_COUNT; ++d) {
        EXPECT_STREQ(DriverInfoTable[d].Surname, DriverRoster[d].Surname);
        // A search from the end limited to position 0 is a starts-with test: the roster's first
        // name may be a shortened form of the one shown here.
        EXPECT_EQ(std::string(DriverInfoTable[d].FirstName).rfind(DriverRoster[d].First, 0), 0u);
    }
    for (int32_t c = 0; c < CIRCUIT_COUNT; ++c) {
        SCOPED_TRACE(c);
        EXPECT_STREQ(CircuitInfoTable[c].Circuit, CircuitTableRow(c)->CircuitName);
        // The lap length is the default circuit's, in kilometres; the circuit page adds the unit.
        char length[16];
        // Adding a half before the cast rounds to the nearest metre: 4999.6 becomes 5000 and is
        // written "5.000". The three-digit padding keeps 5043 as "5.043" and not "5.43".
        const int32_t metres = static_cast<int32_t>(tools::DefaultCircuitDesign(c).lapMetres + 0.5);
        std::snprintf(length, sizeof length, "%d.%03d", metres / 1000, metres % 1000);
        EXPECT_STREQ(CircuitInfoTable[c].LapLength, length);
        const uint8_t holder = CircuitInfoTable[c].RecordHolder;
        // Only the bonus circuit may lack a record holder; elsewhere the holder must be a valid
        // driver index.
        EXPECT_TRUE(holder < DRIVER_COUNT || (c == BONUS_CIRCUIT && holder == NO_RECORD_HOLDER));
        EXPECT_EQ(std::strlen(CircuitInfoTable[c].LapRecord), 8u) << CircuitInfoTable[c].LapRecord;
    }
}

TEST_F(ContentTablesTest, EveryTextFitsAndCanBeDrawnInEveryLanguage) {
    const std::string order = tools::FRONT_END_CHARACTER_ORDER;
    // A text passes if the front end's character order lists each of its characters.
    const auto drawable = [&](const char* text) {
        for (const char* c = text; *c != '\0'; ++c) {
            if (order.find(*c) == std::string::npos) return false;
        }
        // An empty text would pass the loop untested, so it is refused here; a field the fill left
        // blank therefore fails.
        return text[0] != '\0';
    };
    for (uint8_t language = 0; language < LANGUAGE_COUNT; ++language) {
        SCOPED_TRACE(int{language});
        Build(language);
        for (const DriverInfo& d : DriverInfoTable) {
            EXPECT_TRUE(drawable(d.FirstName) && drawable(d.Surname) && drawable(d.Nationality))
                << d.Surname << " " << d.Nationality;
        }
        for (const TeamInfo& t : TeamInfoTable) {
            EXPECT_TRUE(drawable(t.Chassis) && drawable(t.EngineModel) && drawable(t.Capacity))
                << t.Name;
        }
        for (const CircuitInfo& c : CircuitInfoTable) EXPECT_TRUE(drawable(c.Country)) << c.Circuit;
        for (int32_t m = 0; m < MUSIC_COUNT; ++m) {
            // The menu fonts draw their stand-ins as accented letters: titles use none.
            for (const char* text : {MusicTitle(m), MusicArtist(m)}) {
                EXPECT_TRUE(drawable(text));
                for (const tools::AccentStandIn& a : tools::FRONT_END_ACCENTS) {
                    EXPECT_EQ(std::strchr(text, a.ascii), nullptr) << text;
                }
            }
        }
    }
}

TEST_F(ContentTablesTest, TheBackdropsAndHiddenModes) {
    Build(0);
    EXPECT_STREQ(TeamBackdropNames[0], "CASBAK");
    EXPECT_STREQ(TeamBackdropNames[12], "VIRBAK");
    EXPECT_STREQ(HiddenModeNames[0], "BUGGY MODE");
    EXPECT_STREQ(HiddenModeNames[10], "ROVING CAMERA");
    std::set<int32_t> seen;
    // The backdrop index can differ from fill to fill, so the fill is repeated until all 13 values
    // have turned up, or 400 times at most. With an even choice, one given value would be missed
    // in all 400 with a chance of about 1 in 10 to the 14th.
    for (int32_t i = 0; i < 400 && seen.size() < 13; ++i) {
        InitFrontEndContent();
        EXPECT_LE(BackdropIndex, 12);
        seen.insert(BackdropIndex);
    }
    EXPECT_TRUE(seen.count(0) == 1 && seen.count(12) == 1);
}

TEST_F(ContentTablesTest, TheCdProgrammeComesFromAProgrammedPlayList) {
    const int8_t E = PLAY_LIST_END;
    struct Case {
        uint8_t mode;
        std::vector<int8_t> list;
        std::vector<int8_t> programme;
        uint8_t cursor;
    };
    // With no end mark in the list, the copy has to stop by itself at CD_PROGRAM_MAX entries.
    std::vector<int8_t> full(CD_PLAY_LIST_LENGTH, 4);  // no end at all
    // The programme is expected without its end mark. In the last case 12 ends the copy and is not
    // skipped, so the valid 2 behind it is dropped too. The cursor is 1 in mode 2 even when the
    // list is empty, and 0 in mode 0.
    const Case cases[] = {
        {2, {3, 7, 1, E}, {3, 7, 1}, 1},
        {0, {3, 7, 1, E}, {}, 0},
        {2, {E}, {}, 1},
        {2, full, std::vector<int8_t>(CD_PROGRAM_MAX, 4), 1},
        {2, {5, 12, 2, E}, {5}, 1},  // 12 is no music number
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.mode} << " " << c.list.size());
        // The whole list is set to the end mark first, as a short list would otherwise be followed
        // by entries of the case before it.
        std::memset(record_.CdPlayList, E, sizeof record_.CdPlayList);
        std::memcpy(record_.CdPlayList, c.list.data(), c.list.size());
        record_.CdPlayMode = c.mode;
        Build(0);
        ASSERT_EQ(CdProgramLength, c.programme.size());
        for (size_t i = 0; i < c.programme.size(); ++i) EXPECT_EQ(CdProgram[i], c.programme[i]);
        // The slots behind the programme must hold the end mark, for {3, 7, 1} from index 3 on.
        for (size_t i = c.programme.size(); i < CD_PLAY_LIST_LENGTH; ++i)
            EXPECT_EQ(CdProgram[i], E);
        EXPECT_EQ(CdProgramCursor, c.cursor);
        EXPECT_EQ(CdPlayerState, CD_STOPPED);
        EXPECT_EQ(CdPlayDelay, 8);
    }
}

TEST_F(ContentTablesTest, TheFilePageStartsOverWithEmptyNameBuffers) {
    // Each value set here differs from the one expected after the fill, so the checks below cannot
    // pass unless the fill resets it.
    FilePageState = FILE_TYPE_NAME;
    FileSlot = 5;
    NameCursor = 7;
    DeleteChoice = SaveChoice = LoadChoice = 1;
    std::memset(NameBuffer, 'Q', sizeof NameBuffer);
    std::memset(CharIndex, 9, sizeof CharIndex);
    ControllerType = 2;
    Build(0);
    EXPECT_EQ(FilePageState, FILE_CHOOSE_SLOT);
    EXPECT_EQ(FileSlot, 0);
    EXPECT_EQ(NameCursor, 0);
    EXPECT_EQ(DeleteChoice + SaveChoice + LoadChoice, 0);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(NameBuffer[i], '\0') << i;
        EXPECT_EQ(CharIndex[i], 0) << i;
    }
    EXPECT_EQ(ControllerType, 0);
}

TEST_F(ContentTablesTest, ATextLongerThanItsFieldIsCut) {
    Build(0);
    // The count is also the position of the next row, so setting it to 0 makes the following calls
    // write over row 0.
    TeamInfoCount = 0;
    DriverInfoCount = 0;
    AddTeamInfo("A NAME FAR TOO LONG FOR SIXTEEN", "M", "C", "E");
    // Fifteen characters are kept, the last of them a space, which with the terminator makes
    // sixteen.
    EXPECT_STREQ(TeamInfoTable[0].Name, "A NAME FAR TOO ");
    AddTeamInfoDetails("1st", "1.", "V10", "40000", "3000");
    // Three characters of "40000" are kept.
    EXPECT_STREQ(TeamInfoTable[0].Valves, "400");
    // The two calls together complete one row, so the count rises by one and not by two.
    EXPECT_EQ(TeamInfoCount, 1);
    // Rows past the table's end are not written.
    TeamInfoCount = TEAM_COUNT;
    AddTeamInfoDetails("x", "x", "x", "x", "x");
    EXPECT_EQ(TeamInfoCount, TEAM_COUNT);
    // Row lookups accept 0 to TEAM_COUNT - 1 and give null on either side of that range.
    EXPECT_EQ(TeamInfoRow(TEAM_COUNT), nullptr);
    EXPECT_EQ(TeamInfoRow(-1), nullptr);
    // A music number outside the table gives a single space, not null or an empty text.
    EXPECT_STREQ(MusicTitle(12), " ");
    EXPECT_STREQ(MusicTitle(-1), " ");
}

}  // namespace
