// The front end's information tables. Names of teams, engine makers, drivers and circuits come
// from the race's rosters and circuit table, so the pages and the race always agree; the facts
// around them (cars, engines, careers, countries, lap lengths, music) are held here. Texts in
// other languages use the menu fonts' stand-ins for accented letters (see text_table.cpp).
#include "frontend/content/content_tables.h"

#include <cstdio>
#include <cstring>

#include "frontend/content/text_table.h"
#include "frontend/engine/screen_engine.h"
#include "frontend/engine/sliders.h"
#include "frontend/screens/file_screen.h"
#include "race/circuit_table.h"
#include "race/rosters.h"

// Builds the tables behind the information pages by joining the race's rosters and circuit rows
// with the facts held here, and keeps the CD page's state. InitFrontEndContent sets the row counts
// to zero and runs the fillers, which append through pairs of Add calls: the first writes the row
// at the count, the second completes it and moves the count on. Texts are chosen in the record's
// language while the rows are filled, so a change of language shows only after another fill.
// Readers go through the row functions at the end, which test the number against the counts.
TeamInfo TeamInfoTable[TEAM_COUNT];
DriverInfo DriverInfoTable[DRIVER_COUNT];
CircuitInfo CircuitInfoTable[CIRCUIT_COUNT];
char MusicTitles[MUSIC_COUNT][32];
char MusicArtists[MUSIC_COUNT][32];
// Rows filled so far, which is also the index of the row the Add functions write next.
uint8_t TeamInfoCount = 0, DriverInfoCount = 0, CircuitInfoCount = 0, MusicTitleCount = 0;
char HiddenModeNames[HIDDEN_MODE_COUNT][32];
char TeamBackdropNames[BACKDROP_COUNT][9];
uint16_t BackdropIndex = 0;
uint8_t ControllerType = 0;
uint8_t CdPlayerState = CD_STOPPED;
uint8_t CdTrackCursor = 0;
uint8_t CdTrackTop = 0;
uint8_t CdLoadedTrack = 0;
uint8_t CdPlayDelay = 0;
// Music numbers of the programme, with PLAY_LIST_END in the unused places.
int8_t CdProgram[CD_PLAY_LIST_LENGTH];
uint16_t CdProgramLength = 0;
uint8_t CdProgramCursor = 0;
uint8_t CdProgramTop = 0;

namespace {

// Agrees with the place of the German text in FiveTexts, counted from 0.
constexpr uint8_t LANGUAGE_GERMAN = 2;
constexpr uint8_t CD_PLAY_PROGRAMMED = 2;
constexpr uint8_t CD_START_DELAY = 8;

// One text per language, in the order English, French, German, Spanish, Italian.
struct FiveTexts {
    const char* text[5];
};

// Copies a text into a fixed field, cut to fit with its terminating zero.
template <size_t N>
void CopyField(char (&field)[N], const char* text) {
    // A missing text becomes an empty one. At most N - 1 characters are taken, so a field of 16
    // holds 15 and the zero; bytes behind the zero keep their old values.
    const char* from = text != nullptr ? text : "";
    const size_t length = strnlen(from, N - 1);
    std::memcpy(field, from, length);
    field[length] = '\0';
}

// Without a record the language is 0, so texts can be chosen before one exists.
uint8_t RecordLanguage() {
    return Record != nullptr ? Record->Language : 0;
}

// The text of the record's language; nullptr above 5.
const char* ByLanguage(const char* english, const char* french, const char* german,
                       const char* spanish, const char* italian) {
    return TextInLanguage(RecordLanguage(), english, french, german, spanish, italian);
}

// A placing in the record's language: the German form in German, the English form in every
// other language.
const char* PlaceInLanguage(const char* placeEnglish, const char* placeGerman) {
    return RecordLanguage() == LANGUAGE_GERMAN ? placeGerman : placeEnglish;
}

// Last season's placings as the two ordinal forms: "2nd" and the German "2.".
struct Ordinal {
    char english[8];
    char german[8];
};

// Builds both forms at once and leaves the choice to PlaceInLanguage. Zero or less gives "N/A" and
// "-", which is how newcomers and new teams are shown.
Ordinal MakeOrdinal(int32_t place) {
    Ordinal o{};
    if (place <= 0) {
        CopyField(o.english, "N/A");
        CopyField(o.german, "-");
        return o;
    }
    // The tens digit keeps 11, 12 and 13 on "th", while 21 becomes "21st"; taking place % 100
    // first does the same for 111.
    const int32_t tens = place % 100 / 10, units = place % 10;
    const char* suffix = "th";
    if (tens != 1 && units == 1) suffix = "st";
    if (tens != 1 && units == 2) suffix = "nd";
    if (tens != 1 && units == 3) suffix = "rd";
    std::snprintf(o.english, sizeof o.english, "%d%s", place, suffix);
    std::snprintf(o.german, sizeof o.german, "%d.", place);
    return o;
}

// Nationalities of the field.
enum Nation : uint8_t {
    BRITISH,
    BRAZILIAN,
    ARGENTINE,
    GERMAN,
    ITALIAN,
    DANISH,
    FINNISH,
    FRENCH,
    SWEDISH,
    PORTUGUESE,
    ROMANIAN,
    JAPANESE,
    SPANISH,
    CZECH,
    NORWEGIAN,
    IRISH,
    MEXICAN,
    AUSTRALIAN,
    NEW_ZEALANDER,
    NATION_COUNT
};

// Indexed by Nation, so the rows must keep the enum's order, and a new nation needs a row at the
// same position.
constexpr FiveTexts NATIONALITIES[NATION_COUNT] = {
    {{"British", "Britannique", "Brite", "Brit&nico", "Britannico"}},
    {{"Brazilian", "Br_silien", "Brasilianer", "Brasile[o", "Brasiliano"}},
    {{"Argentine", "Argentin", "Argentinier", "Argentino", "Argentino"}},
    {{"German", "Allemand", "Deutscher", "Alem&n", "Tedesco"}},
    {{"Italian", "Italien", "Italiener", "Italiano", "Italiano"}},
    {{"Danish", "Danois", "D!ne", "Dan_s", "Danese"}},
    {{"Finnish", "Finlandais", "Finne", "Finland_s", "Finlandese"}},
    {{"French", "Fran\\ais", "Franzose", "Franc_s", "Francese"}},
    {{"Swedish", "Su_dois", "Schwede", "Sueco", "Svedese"}},
    {{"Portuguese", "Portugais", "Portugiese", "Portugu_s", "Portoghese"}},
    {{"Romanian", "Roumain", "Rum!ne", "Rumano", "Rumeno"}},
    {{"Japanese", "Japonais", "Japaner", "Japon_s", "Giapponese"}},
    {{"Spanish", "Espagnol", "Spanier", "Espa[ol", "Spagnolo"}},
    {{"Czech", "Tch`que", "Tscheche", "Checo", "Ceco"}},
    {{"Norwegian", "Norv_gien", "Norweger", "Noruego", "Norvegese"}},
    {{"Irish", "Irlandais", "Ire", "Irland_s", "Irlandese"}},
    {{"Mexican", "Mexicain", "Mexikaner", "Mexicano", "Messicano"}},
    {{"Australian", "Australien", "Australier", "Australiano", "Australiano"}},
    {{"New Zealander", "N_o-Z_landais", "Neuseel!nder", "Neozeland_s", "Neozelandese"}},
};

// Careers up to last season, by driver number; best 0 marks a newcomer.
struct Career {
    uint16_t starts, wins, poles;
    uint8_t best;
    Nation nation;
};

// Indexed by the driver's number in DriverRoster, with no name to check against, so a change in
// the roster's order needs the same change here.
constexpr Career CAREERS[DRIVER_COUNT] = {
    {142, 38, 41, 1, BRITISH}, {64, 2, 1, 1, BRAZILIAN},     {118, 24, 30, 1, ARGENTINE},
    {97, 9, 7, 1, GERMAN},     {131, 19, 22, 1, ITALIAN},    {88, 6, 9, 1, BRITISH},
    {76, 3, 2, 1, DANISH},     {59, 4, 5, 1, BRITISH},       {45, 2, 3, 1, FINNISH},
    {102, 1, 0, 1, FRENCH},    {68, 0, 1, 2, GERMAN},        {81, 0, 0, 3, FRENCH},
    {12, 0, 0, 6, ITALIAN},    {110, 5, 4, 1, SWEDISH},      {53, 1, 2, 1, PORTUGUESE},
    {146, 0, 0, 2, FRENCH},    {121, 8, 11, 1, GERMAN},      {33, 0, 0, 4, ROMANIAN},
    {28, 0, 0, 7, JAPANESE},   {49, 0, 0, 5, SPANISH},       {0, 0, 0, 0, CZECH},
    {72, 0, 0, 3, NORWEGIAN},  {16, 0, 0, 9, BRITISH},       {24, 0, 0, 8, ITALIAN},
    {93, 0, 1, 2, BRITISH},    {61, 0, 0, 4, IRISH},         {7, 0, 0, 11, DANISH},
    {84, 0, 0, 3, SWEDISH},    {40, 0, 0, 6, BRITISH},       {0, 0, 0, 0, MEXICAN},
    {18, 0, 0, 10, CZECH},     {35, 0, 0, 7, AUSTRALIAN},    {0, 0, 0, 0, FRENCH},
    {22, 0, 0, 9, JAPANESE},   {57, 0, 0, 5, NEW_ZEALANDER},
};

// The cars and engines, by team number; place 0 is a team new to the championship.
struct TeamFacts {
    // Chassis, engine model and the three engine texts are shown as written, the same in each
    // language.
    const char* chassis;
    const char* engineModel;
    uint8_t place;
    const char* layout;
    const char* valves;
    const char* capacity;
};

// Indexed by team number like TeamRoster, and matched by position alone. The place is turned into
// text by MakeOrdinal: 12 becomes "12th" or "12.".
constexpr TeamFacts TEAM_FACTS[TEAM_COUNT] = {
    {"CASTELLAN CR26", "VORTAN VX-10 RS", 2, "V10", "40", "2998 cc"},
    {"NORDHAVEN NH-09", "HALDEN H10 EVO", 1, "V10", "40", "2997 cc"},
    {"ARGENTO VA-26", "ORSINI 048", 3, "V12", "48", "2996 cc"},
    {"BRAMLEY B26", "VORTAN VX-10", 4, "V10", "40", "2998 cc"},
    {"TALLIS T-61", "MIRAGO M10 S", 7, "V10", "40", "2994 cc"},
    {"SERAFINA SF3", "HALDEN H10", 5, "V10", "40", "2997 cc"},
    {"OSTERMARK OM26", "STELLAN ST8 B", 6, "V8", "32", "2995 cc"},
    {"HARROWFIELD HF4", "MIRAGO M10", 8, "V10", "40", "2994 cc"},
    {"PELLUCIDA P2", "BRAXTON BX-8", 9, "V8", "32", "2998 cc"},
    {"CORMORANT C9", "STELLAN ST8", 10, "V8", "32", "2995 cc"},
    {"LUMEN L01", "BRAXTON BX-8 R", 12, "V8", "32", "2998 cc"},
    {"DUNMORE D1", "ASHCOMBE A8", 0, "V8", "32", "2999 cc"},
    {"VIRELLI V26", "ORSINI 046", 11, "V12", "48", "2996 cc"},
};

// The circuits' countries, lap lengths in metres (the default circuits' laps) and lap records,
// in circuit order with the bonus circuit last.
struct CircuitFacts {
    FiveTexts country;
    int32_t lapMetres;
};

// Indexed by circuit number, the same one that CircuitTableRow takes. 4259 metres is shown as
// "4.259".
constexpr CircuitFacts CIRCUIT_FACTS[CIRCUIT_COUNT] = {
    {{{"Istravia", "Istravie", "Istravien", "Istravia", "Istravia"}}, 4259},
    {{{"Calderia", "Calderie", "Calderien", "Calderia", "Calderia"}}, 4524},
    {{{"Lusitara", "Lusitara", "Lusitara", "Lusitara", "Lusitara"}}, 4831},
    {{{"Northmark", "Nordmarche", "Nordmark", "Nortemarca", "Nordmarca"}}, 4576},
    {{{"Monteval", "Monteval", "Monteval", "Monteval", "Monteval"}}, 3900},
    {{{"Marisca", "Marisque", "Marisken", "Marisca", "Marisca"}}, 4802},
    {{{"Vestria", "Vestrie", "Vestrien", "Vestria", "Vestria"}}, 4274},
    {{{"Orvienne", "Orvienne", "Orvienne", "Orvienne", "Orvienne"}}, 4958},
    {{{"Skarvia", "Skarvie", "Skarvien", "Skarvia", "Skarvia"}}, 5976},
    {{{"Glenmarra", "Glenmarra", "Glenmarra", "Glenmarra", "Glenmarra"}}, 4100},
    {{{"Valdoria", "Valdorie", "Valdorien", "Valdoria", "Valdoria"}}, 6320},
    {{{"Miralta", "Miralte", "Miralta", "Miralta", "Miralta"}}, 4924},
    {{{"Eastreach", "Eastreach", "Eastreach", "Eastreach", "Eastreach"}}, 4387},
    {{{"Novastria", "Novastrie", "Novastrien", "Novastria", "Novastria"}}, 4581},
    {{{"Pelicara", "Pelicara", "Pelicara", "Pelicara", "Pelicara"}}, 3958},
    {{{"Jaskara", "Jaskara", "Jaskara", "Jaskara", "Jaskara"}}, 5766},
    {{{"Ardenholt", "Ardenholt", "Ardenholt", "Ardenholt", "Ardenholt"}}, 4068},
    {{{"Brightwater", "Brightwater", "Brightwater", "Brightwater", "Brightwater"}}, 4095},
};

// The lap record: 97 % of the circuit's reference lap.
constexpr int32_t LAP_RECORD_PERCENT = 97;

// The music of the game disc, by music number: title and artist.
constexpr const char* MUSIC[MUSIC_COUNT][2] = {
    {"Pole Position", "Apex Four"}, {"Slipstream", "Nova Drive"},   {"Red Mist", "Kara Lind"},
    {"Green Flag", "Static Sky"},   {"Chicane", "Marlowe"},         {"Full Throttle", "Grid Kids"},
    {"Last Lap", "Juno Vane"},      {"Night Session", "Orbitalia"}, {"Pit Lane Blues", "D. Carver"},
    {"Downforce", "Hexa Sun"},      {"Chequered", "Ila Moreau"},    {"Victory Lane", "Meridian"},
};

// Copied into HiddenModeNames by position, without translation.
constexpr const char* HIDDEN_MODES[HIDDEN_MODE_COUNT] = {
    "BUGGY MODE",  "BIKE MODE",   "LAVA MODE",    "GIBBERISH MODE", "BONUS TRACK",   "ENGLISH MODE",
    "FRENCH MODE", "GERMAN MODE", "SPANISH MODE", "ITALIAN MODE",   "ROVING CAMERA",
};

// "1:23.456".
void FormatLapRecord(int32_t ms, char (&out)[10]) {
    // A negative time is shown as 0:00.000, as the remainders below would otherwise carry minus
    // signs into the text.
    if (ms < 0) ms = 0;
    // The minutes keep only their last digit, so the text is always eight characters and fits with
    // its zero: 83456 gives "1:23.456", and 600000 gives "0:00.000".
    std::snprintf(out, sizeof out, "%d:%02d.%03d", ms / 60000 % 10, ms / 1000 % 60, ms % 1000);
}

// The winner at a circuit last season: the driver of its fastest real time, none without times.
uint8_t LastWinner(const CircuitRow& row) {
    // Doubles as the mark that no time has been taken yet, so the first valid row wins whatever
    // its time.
    uint8_t best = NO_RECORD_HOLDER;
    uint32_t bestTime = 0;
    // Copes with a circuit that has no list; otherwise the list must end with a REAL_TIMES_END
    // row, as nothing else stops the loop.
    for (const RealTimeRow* t = row.RealTimes; t != nullptr && t->Driver != REAL_TIMES_END; ++t) {
        // Rows with a driver number outside the field are passed over. The comparison is strict,
        // so of two equal times the earlier row stays.
        if (t->Driver < DRIVER_COUNT && (best == NO_RECORD_HOLDER || t->Time < bestTime)) {
            best = t->Driver;
            bestTime = t->Time;
        }
    }
    return best;
}

// Puts the CD page back to its stopped state and takes over the programme stored in the record.
// Record must be set: unlike RecordLanguage, this reads it without a test.
void StartCdPage() {
    const GameRecord& r = *Record;
    CdPlayerState = CD_STOPPED;
    CdTrackCursor = 0;
    CdTrackTop = 0;
    CdLoadedTrack = 0;
    CdProgramTop = 0;
    CdPlayDelay = CD_START_DELAY;
    // The whole list is filled with end marks first, so the copy below need not write one behind
    // its last entry and nothing of an earlier programme stays.
    for (int8_t& entry : CdProgram) entry = PLAY_LIST_END;
    CdProgramLength = 0;
    CdProgramCursor = 0;
    // In the other play modes the programme stays empty and its cursor at 0.
    if (r.CdPlayMode != CD_PLAY_PROGRAMMED) return;
    // The programme ends at the list's -1, at the first entry that is no music number, or after
    // its 31st entry (the list of a damaged record may lack its end).
    while (CdProgramLength < CD_PROGRAM_MAX && r.CdPlayList[CdProgramLength] >= 0 &&
           r.CdPlayList[CdProgramLength] < MUSIC_COUNT) {
        CdProgram[CdProgramLength] = r.CdPlayList[CdProgramLength];
        ++CdProgramLength;
    }
    // Set in programmed mode even if the stored list gave no entry, so the length has to be
    // consulted as well.
    CdProgramCursor = 1;
}

}  // namespace

// Opens a team's row without counting it; AddTeamInfoDetails must follow, or the next team would
// overwrite the row. A full table ignores the call.
void AddTeamInfo(const char* name, const char* engineMaker, const char* chassis,
                 const char* engineModel) {
    if (TeamInfoCount >= TEAM_COUNT) return;
    TeamInfo& t = TeamInfoTable[TeamInfoCount];
    CopyField(t.Name, name);
    CopyField(t.EngineMaker, engineMaker);
    CopyField(t.Chassis, chassis);
    CopyField(t.EngineModel, engineModel);
    // The next driver added will be this team's first, so the driver count at this moment is that
    // driver's number. Drivers of the previous team must therefore be complete before a new team
    // is opened.
    t.SelectedDriver = DriverInfoCount;
    t.FirstDriverId = DriverInfoCount;
    t.DriverCount = 0;
    t.PairOffset = 0;
}

// Completes the row that AddTeamInfo opened and counts it. It has to run before the team's drivers
// are added, because they are credited to the last counted team.
void AddTeamInfoDetails(const char* placeEnglish, const char* placeGerman, const char* layout,
                        const char* valves, const char* capacity) {
    if (TeamInfoCount >= TEAM_COUNT) return;
    TeamInfo& t = TeamInfoTable[TeamInfoCount];
    CopyField(t.LastPlace, PlaceInLanguage(placeEnglish, placeGerman));
    CopyField(t.Layout, layout);
    CopyField(t.Valves, valves);
    CopyField(t.Capacity, capacity);
    // Last, since the lines above still address the row by the old count.
    ++TeamInfoCount;
}

// Opens a driver's row without counting it; AddDriverNationality completes it and belongs directly
// after.
void AddDriverInfo(const char* firstName, const char* surname, uint16_t starts, uint16_t wins,
                   uint16_t poles, const char* placeEnglish, const char* placeGerman) {
    if (DriverInfoCount >= DRIVER_COUNT) return;
    DriverInfo& d = DriverInfoTable[DriverInfoCount];
    CopyField(d.FirstName, firstName);
    CopyField(d.Surname, surname);
    d.Starts = starts;
    d.Wins = wins;
    d.Poles = poles;
    CopyField(d.LastPlace, PlaceInLanguage(placeEnglish, placeGerman));
}

// Completes the driver's row, adds the driver to the last counted team and moves the driver count
// on.
void AddDriverNationality(const char* english, const char* french, const char* german,
                          const char* spanish, const char* italian) {
    if (DriverInfoCount >= DRIVER_COUNT) return;
    const char* text = ByLanguage(english, french, german, spanish, italian);
    // With no text for the language the field is left alone, so it may still show what an earlier
    // fill put there.
    if (text != nullptr) CopyField(DriverInfoTable[DriverInfoCount].Nationality, text);
    // The test avoids index -1 when a driver is added before the first team.
    if (TeamInfoCount > 0) ++TeamInfoTable[TeamInfoCount - 1].DriverCount;
    ++DriverInfoCount;
}

// Opens a circuit's row from ready-made texts without counting it; AddCircuitCountry completes it.
void AddCircuitInfo(const char* circuit, const char* lapLength, const char* lapRecord,
                    uint8_t recordHolder) {
    if (CircuitInfoCount >= CIRCUIT_COUNT) return;
    CircuitInfo& c = CircuitInfoTable[CircuitInfoCount];
    CopyField(c.Circuit, circuit);
    CopyField(c.LapLength, lapLength);
    CopyField(c.LapRecord, lapRecord);
    c.RecordHolder = recordHolder;
}

// Sets the country in the record's language and counts the row, even when no text was found, so
// that the following circuits keep their numbers.
void AddCircuitCountry(const char* english, const char* french, const char* german,
                       const char* spanish, const char* italian) {
    if (CircuitInfoCount >= CIRCUIT_COUNT) return;
    const char* text = ByLanguage(english, french, german, spanish, italian);
    if (text != nullptr) CopyField(CircuitInfoTable[CircuitInfoCount].Country, text);
    ++CircuitInfoCount;
}

// Appends at MusicTitleCount with no limit test of its own. The count has to be 0 on entry, as
// InitFrontEndContent arranges; the list then fills both arrays exactly.
void InitMusicTitles() {
    for (const auto& music : MUSIC) {
        CopyField(MusicTitles[MusicTitleCount], music[0]);
        CopyField(MusicArtists[MusicTitleCount], music[1]);
        ++MusicTitleCount;
    }
}

// Walks the teams in roster order and, within each, the drivers that follow on from those already
// added. Both rosters must be grouped alike, with drivers sorted by team.
void InitTeamInfo() {
    // Has to come first, as names, engines and team numbers are read from the rosters below.
    SetupRosters();
    for (int32_t team = 0; team < TEAM_COUNT; ++team) {
        const TeamRosterEntry& entry = TeamRoster[team];
        const TeamFacts& facts = TEAM_FACTS[team];
        AddTeamInfo(entry.Name, entry.Engine, facts.chassis, facts.engineModel);
        const Ordinal place = MakeOrdinal(facts.place);
        AddTeamInfoDetails(place.english, place.german, facts.layout, facts.valves, facts.capacity);
        // The team's drivers follow one another in the roster.
        for (int32_t driver = DriverInfoCount; driver < DRIVER_COUNT; ++driver) {
            const DriverRosterEntry& d = DriverRoster[driver];
            // If driver 2 is the first of team 1, team 0 stops there with drivers 0 and 1, and
            // team 1 starts from 2. A driver out of team order would stop the filling here for
            // each later team as well.
            if (d.Team != team) break;
            char first[16];
            if (d.Middle != nullptr && d.Middle[0] != '\0') {
                // First and middle name share one field; together they are cut to 15 characters.
                std::snprintf(first, sizeof first, "%s %s", d.First, d.Middle);
            } else {
                CopyField(first, d.First);
            }
            // Looked up by the driver's overall number, not by the place within the team.
            const Career& career = CAREERS[driver];
            const Ordinal best = MakeOrdinal(career.best);
            AddDriverInfo(first, d.Surname, career.starts, career.wins, career.poles, best.english,
                          best.german);
            const FiveTexts& n = NATIONALITIES[career.nation];
            AddDriverNationality(n.text[0], n.text[1], n.text[2], n.text[3], n.text[4]);
        }
    }
}

// Fills one row per circuit number. A circuit missing from the race's table still gets its row,
// with an empty name, "-" for the record and no holder, so the rows after it keep their numbers.
void InitCircuitInfo() {
    for (int32_t id = 0; id < CIRCUIT_COUNT; ++id) {
        const CircuitRow* row = CircuitTableRow(id);
        const CircuitFacts& facts = CIRCUIT_FACTS[id];
        char length[16];
        // Metres are written as kilometres with three decimals; the %03d keeps inner zeros, so
        // 4068 becomes "4.068" and not "4.68".
        std::snprintf(length, sizeof length, "%d.%03d", facts.lapMetres / 1000 % 10,
                      facts.lapMetres % 1000);
        char record[10] = "-";
        uint8_t holder = NO_RECORD_HOLDER;
        if (row != nullptr) {
            // A reference lap of 80000 ms gives 77600 and so "1:17.600". The record is derived
            // from the reference lap, not from the real times that name its holder.
            FormatLapRecord(row->ReferenceLap * LAP_RECORD_PERCENT / 100, record);
            // The bonus circuit keeps its record time but is shown without a holder.
            if (id != BONUS_CIRCUIT) holder = LastWinner(*row);
        }
        AddCircuitInfo(row != nullptr ? row->CircuitName : "", length, record, holder);
        const FiveTexts& c = facts.country;
        AddCircuitCountry(c.text[0], c.text[1], c.text[2], c.text[3], c.text[4]);
    }
}

// Fills the tables from scratch and may be called again, for instance after the language has
// changed. Record must be set, and the order matters: counts first, then the fillers, and the
// backdrop names after InitTeamInfo has set up the rosters.
void InitFrontEndContent() {
    // The Add functions append and refuse once a table is full, so without this a second call
    // would change nothing in the teams, drivers and circuits.
    TeamInfoCount = DriverInfoCount = CircuitInfoCount = MusicTitleCount = 0;
    // The screens are given the number of season rounds, not CIRCUIT_COUNT, which is the number of
    // rows filled below.
    ScreenEngineState.CircuitCount = SEASON_ROUNDS;
    // The pages' own state starts over: the controller type, the file page with its name
    // buffers, then (their owners' steps) the screen-position page and the hiscore screen's
    // four selectors.
    ControllerType = 0;
    ResetFilePage();
    StartCdPage();
    CreateSliders();  // the sliders start from the record's choices
    InitMusicTitles();
    InitTeamInfo();
    InitCircuitInfo();
    // The upper bound is the last index, not the count.
    BackdropIndex = static_cast<uint16_t>(RandomRange(0, BACKDROP_COUNT - 1));
    for (int32_t i = 0; i < HIDDEN_MODE_COUNT; ++i) CopyField(HiddenModeNames[i], HIDDEN_MODES[i]);
    for (int32_t team = 0; team < BACKDROP_COUNT; ++team) {
        // Takes up to three letters of the team's name and adds BAK, so a team called "Example"
        // gives "ExaBAK". That is at most six characters and fits the field of nine; a missing
        // name leaves "BAK" alone.
        std::snprintf(TeamBackdropNames[team], sizeof TeamBackdropNames[team], "%.3sBAK",
                      TeamRoster[team].Name != nullptr ? TeamRoster[team].Name : "");
    }
}

// Gives nullptr for a number outside the filled rows, and so for every number before the first
// fill. The pointer leads into the table itself, whose rows are rewritten in place by the next
// fill.
const TeamInfo* TeamInfoRow(int32_t team) {
    return team >= 0 && team < TeamInfoCount ? &TeamInfoTable[team] : nullptr;
}

// Takes the overall driver number. A team's drivers are FirstDriverId and the DriverCount - 1
// numbers after it.
const DriverInfo* DriverInfoRow(int32_t driver) {
    return driver >= 0 && driver < DriverInfoCount ? &DriverInfoTable[driver] : nullptr;
}

// Tests against the rows filled so far, so the caller has to handle nullptr even for a valid
// circuit number.
const CircuitInfo* CircuitInfoRow(int32_t circuit) {
    return circuit >= 0 && circuit < CircuitInfoCount ? &CircuitInfoTable[circuit] : nullptr;
}

// An unknown number gives a single space, not nullptr, so the result can be drawn without a test.
const char* MusicTitle(int32_t music) {
    return music >= 0 && music < MusicTitleCount ? MusicTitles[music] : " ";
}

const char* MusicArtist(int32_t music) {
    return music >= 0 && music < MusicTitleCount ? MusicArtists[music] : " ";
}

// Finds the team from the first driver numbers, which never fall from one team to the next: the
// last team that starts at or before the driver is the right one. With teams starting at 0, 3 and
// 6, driver 4 passes teams 0 and 1 and stays with 1. A number outside the field gives team 0,
// which callers cannot tell from a real answer.
int32_t TeamOfDriver(int32_t driver) {
    if (driver < 0 || driver >= DRIVER_COUNT) return 0;
    int32_t team = 0;
    for (int32_t t = 0; t < TeamInfoCount; ++t) {
        // No early exit: a team without drivers starts at the same number as the next one, and the
        // later match must win.
        if (TeamInfoTable[t].FirstDriverId <= driver) team = t;
    }
    return team;
}
