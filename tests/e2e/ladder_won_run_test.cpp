// Ladder duels won, the whole program on the headless host with the fast clock and the default
// data: the quick race of the home screen, made the eleventh rung of a Grand Prix ladder on its
// last chance, a full grid, the commentary on and the shortest race the record allows. The
// player drives with the racing-line test driver's keys and wins each rung by finishing first.
// Laps at that pace would take minutes, so from the start on his car is put down on the racing
// line just before the next timing line it has to cross (the finish line, split 1, split 2, the
// finish line, lap after lap) by the calls the grid placement makes for a player's car (the pose
// at rest, the drivers' track position, the ground's locator and height), in hops of a fifth of
// a lap at most with a race step between them, so that the running order counts every hop
// forward. The car then drives across each line itself: the lap lines, the finish, the
// classification, the duel and the pages are the game's own. Every page is passed with ENTER
// once it has faded in, the end-of-race menu with CONTINUE. The won rung leads to the last rung
// without the credits page; winning that one completes the ladder, and the initials entry
// follows (the window is closed at its first frame).
// KESTREL_LADDER_PNG_DIR=DIR keeps a frame of each page as DIR/ladder_won_<n>_<page>.png.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "engine3d/geometry.h"
#include "frontend/engine/front_end.h"
#include "frontend/hiscore/hiscore_program.h"
#include "game/display/race_display.h"
#include "game/pages/grid_pages.h"
#include "game/pages/in_race_pages.h"
#include "game/pages/result_pages.h"
#include "game/race/game_vars.h"
#include "game/race/race_program.h"
#include "host/display.h"
#include "host/headless/display_controls.h"
#include "host/headless/headless.h"
#include "platform/entry.h"
#include "platform/fonts.h"
#include "platform/frame_pacing.h"
#include "platform/game_record.h"
#include "platform/pad_packet.h"
#include "race/car.h"
#include "race/car_placement.h"
#include "race/circuit_data.h"
#include "race/computer_drivers.h"
#include "race/race_clock.h"
#include "race/racing_lines.h"
#include "race/track_sections.h"
#include "sound/commentary.h"
#include "sound/voices.h"
#include "tests/support/game_run.h"
#include "tests/support/hud_frame.h"
#include "tests/support/line_driver.h"
#include "tests/support/race_pages.h"
#include "tests/support/series_pages.h"

namespace {

constexpr int16_t FIRST_ROUND = 11;  // the last rung is 12
// Racing-line sections before a timing line where the car is put down.
constexpr int32_t LEAD_SECTIONS = 3;
// A ladder that goes on past this many sessions will not end: the window is closed.
constexpr int MOST_SESSIONS = 3;
// Race frames of a session after which a run that has not finished it is closed.
constexpr int MOST_RACE_FRAMES = 3000;

// What a session looked like on its first frame.
struct SessionSeen {
    int16_t round;
    uint8_t chances;
    bool welcomed;  // the circuit's welcome was asked for before the session's first frame

    bool operator==(const SessionSeen&) const = default;
};
std::ostream& operator<<(std::ostream& out, const SessionSeen& s) {
    return out << "{round " << s.round << ", chances " << int(s.chances) << ", "
               << (s.welcomed ? "welcomed" : "not welcomed") << "}";
}

struct WonRun : testing_support::QuickRaceWalk {
    std::string pngDir;
    int sessions = 0;
    bool sessionSeen = false;
    std::vector<SessionSeen> seen;
    uint32_t welcome[2] = {};
    // Driving: the car's track position, the keys held, the race clock of the last hop.
    uint32_t place = 0;
    bool held[4] = {};
    uint32_t hoppedAt = 0;
    int racedFrames = 0;
    std::vector<int> finishedAt;  // per session, the car's finishing position when it finished
    // The pages in the order they came, and what the versus pages and the banners said.
    std::vector<std::string> pages;
    std::vector<std::string> versusSaid, bannerSaid;
    void (*page)() = nullptr;
    bool pageKept = false;
    int enterFrames = 0;
    // The initials entry, and the record as the race left it for the entry.
    int hiscoreFrames = 0;
    int8_t recordRound = 0;
    uint8_t recordChances = 0, sequenceKind = 0, resultKind = 0;
    uint16_t resultRung = 0;
    uint8_t recordPoints = 0;  // the player's driver's
};
WonRun* Current = nullptr;
uint32_t (*RealRunRace)(GameRecord*) = nullptr;

using testing_support::ForgetPhraseRequests;
using testing_support::LaidOutWidth;
using testing_support::LinesOfColour;
using testing_support::PageOnShow;
using testing_support::SessionPageName;
using testing_support::TextLine;
using testing_support::WelcomeAskedFor;

// A text a page may show centred, in its colour and font, at its layout y.
struct Candidate {
    uint32_t y;
    uint32_t rgb;
    int32_t font;
    const char* text;
};

// The candidates a page's frame shows, each known by a centred line of its colour and of its
// width in its font whose first row lies at its y (a glyph's first lit row may be a little
// below): "<y> <text>" for each, top to bottom.
std::string CentredTextsSaid(const host::DisplayFrame& frame,
                             std::initializer_list<Candidate> texts) {
    std::vector<std::pair<uint32_t, std::string>> said;
    for (const Candidate& t : texts) {
        const uint32_t laidOut = LaidOutWidth(t.font, t.text);
        for (const TextLine& l : LinesOfColour(frame, t.rgb)) {
            const uint32_t width = l.right - l.left + 1;
            const uint32_t centre = (l.left + l.right + 1) / 2;
            if (centre + 4 < 320 || centre > 320 + 4) continue;
            const uint32_t y = l.top / 2;
            if (y + 2 < t.y || y > t.y + 2) continue;
            if (width <= laidOut && width + 8 >= laidOut) said.emplace_back(t.y, t.text);
        }
    }
    std::sort(said.begin(), said.end());
    std::string out;
    for (const auto& [top, text] : said) {
        if (!out.empty()) out += ", ";
        out += std::to_string(top) + " " + text;
    }
    return out;
}

constexpr uint32_t WHITE = 0xF0F0F0, TITLE = 0xF0D000;

std::string VersusSaid(const host::DisplayFrame& frame) {
    return CentredTextsSaid(frame, {{62, TITLE, TimingFont, "CONGRATULATIONS"},
                                    {62, TITLE, TimingFont, "SORRY"},
                                    {80, TITLE, TimingFont, "YOU RETIRED"},
                                    {85, WHITE, MainFont, "YOU PLACED IN FRONT OF"},
                                    {85, WHITE, MainFont, "YOU PLACED BEHIND"}});
}

std::string BannerSaid(const host::DisplayFrame& frame) {
    return CentredTextsSaid(frame, {{105, WHITE, TimingFont, "LADDER COMPLETED"},
                                    {105, WHITE, TimingFont, "CHAMPIONSHIP COMPLETED"}});
}

// The quick race as a rung of a Grand Prix ladder on its last chance, a full grid, the
// commentary on, 5 per cent of the circuit's laps.
uint32_t LadderRung(GameRecord* record) {
    record->ArcadeMode = 0;
    record->GameType = RACE_LADDER;
    record->Rounds = 12;
    record->Round = FIRST_ROUND;
    record->LadderChances = 1;
    record->Session = SESSION_RACE;
    record->Laps = 5;
    record->Duel = 0;
    record->CdMode = 2;
    record->CommentaryVolume = 100;
    std::fill(std::begin(record->DriverPoints), std::end(record->DriverPoints), uint8_t{0});
    ForgetPhraseRequests();
    return RealRunRace(record);
}

void SessionEnded() {
    ForgetPhraseRequests();
    Current->sessionSeen = false;
}

void Hold(int key, bool down) {
    static const char* const names[] = {"Left", "Right", "A", "Z"};
    WonRun& r = *Current;
    if (r.held[key] == down) return;
    r.held[key] = down;
    host::headless::SimulateKey(names[key], down);
}

void ReleaseKeys() {
    for (int key = 0; key < 4; ++key) Hold(key, false);
}

// The racing-line section nearest the middle of a timing line.
int32_t SectionOfLine(const SplitRegion& line) {
    const int64_t x = (int64_t{line.MinX} + line.MaxX) / 2,
                  z = (int64_t{line.MinZ} + line.MaxZ) / 2;
    int64_t best = INT64_MAX;
    int32_t section = 0;
    for (int32_t s = 0; s < FileSectionCount; ++s) {
        const LineNode& n = testing_support::RacingNode(s);
        const int64_t d = (n.X - x) * (n.X - x) + (n.Z - z) * (n.Z - z);
        if (d < best) {
            best = d;
            section = s;
        }
    }
    return section;
}

// A point of the racing line, `step` 64ths of the way from section s's node to the next's.
struct LinePoint {
    int32_t x, z, heading;  // heading as the racing line's nodes keep it
};
LinePoint PointOnLine(int32_t s, int32_t step) {
    const LineNode& a = testing_support::RacingNode(s);
    const LineNode& b = testing_support::RacingNode(s + 1);
    return {a.X + (b.X - a.X) * step / 64, a.Z + (b.Z - a.Z) * step / 64, a.Heading};
}

// Where the car is put down before a timing line: the last point of the racing line on the
// line's near side (where the lap lines take a crossing from) before its far side; the node
// LEAD_SECTIONS before the line when the racing line has no such point.
LinePoint BeforeLine(const SplitRegion& line) {
    const int32_t at = SectionOfLine(line);
    LinePoint before = PointOnLine(at - LEAD_SECTIONS, 0);
    bool near = false;
    for (int32_t s = at - LEAD_SECTIONS; s <= at + 1; ++s) {
        for (int32_t step = 0; step < 64; ++step) {
            const LinePoint p = PointOnLine(s, step);
            const int8_t side = PointInRegion(p.x, p.z, line);
            if (side == -1 && near) return before;
            if (side == 1) {
                before = p;
                near = true;
            }
        }
    }
    return PointOnLine(at - LEAD_SECTIONS, 0);
}

// The player's car at rest at a point of the racing line, heading along it, as the grid
// placement puts a player's car on its slot.
void PutCarAt(int32_t index, const LinePoint& p) {
    Car& car = Cars[index];
    const int32_t heading = ModNonNeg(2048 - p.heading, 4096);
    SetCarBodyPoseFull(car.Body, car.Handling, &TrackSections.Sections[0], 0, 0, 0);
    SetCarBodyPose(car.Body, p.x, p.z, heading);
    PlaceCarOnTrack(CarAIs[index], p.x, p.z, ModNonNeg(2048 - heading, 4096));
    LocateOnSurface(car.Body.BodyLocator, car.Body.Position);
    car.Body.Position.z = GroundHeight(car.Body.BodyLocator);
}

// One race frame of the player: the line driver's keys, and the hop towards the next timing line.
void Drive() {
    WonRun& r = *Current;
    Car* car = PlayerCars[0];
    if (car == nullptr) return;
    if (++r.racedFrames > MOST_RACE_FRAMES) host::headless::SimulateClose();
    const auto index = static_cast<int32_t>(car - Cars);
    r.place = FindTrackPosition(car->Body.Position.x, car->Body.Position.y,
                                static_cast<int32_t>(r.place >> 12), r.place);
    const auto section = static_cast<int32_t>(r.place >> 12);
    const uint16_t buttons = testing_support::RacingLineButtons(car->Body, section, 100);
    Hold(0, (buttons & PAD_LEFT) != 0);
    Hold(1, (buttons & PAD_RIGHT) != 0);
    Hold(2, (buttons & PAD_FACE_DOWN) != 0);
    Hold(3, (buttons & PAD_FACE_LEFT) != 0);
    // A hop waits for a race step, the first for the start.
    if (RaceClock <= GameVars.StartTime || RaceClock == r.hoppedAt) return;
    const SplitRegion& line = car->LapLineState == 1   ? Split1Line
                              : car->LapLineState == 2 ? Split2Line
                                                       : FinishLine;
    const int32_t sections = FileSectionCount;
    const int32_t at = SectionOfLine(line);
    // Put down before the line, the car drives across it.
    if (ModNonNeg(section - (at - LEAD_SECTIONS), sections) <= 2 * LEAD_SECTIONS) return;
    const int32_t ahead = ModNonNeg(at - LEAD_SECTIONS - section, sections);
    r.hoppedAt = RaceClock;
    if (ahead > sections / 5) {
        const int32_t to = ModNonNeg(section + sections / 5, sections);
        PutCarAt(index, PointOnLine(to, 0));
        r.place = static_cast<uint32_t>(to) << 12;
    } else {
        PutCarAt(index, BeforeLine(line));
        r.place = static_cast<uint32_t>(ModNonNeg(at - LEAD_SECTIONS, sections)) << 12;
    }
}

void PageFrameSeen(const host::DisplayFrame& frame) {
    WonRun& r = *Current;
    if (GameVars.PageDraw != r.page) {
        r.page = GameVars.PageDraw;
        r.pageKept = false;
        r.pages.push_back(SessionPageName(r.page));
    }
    if (r.enterFrames > 0 && --r.enterFrames == 0) host::headless::SimulateKey("Return", false);
    if (r.pageKept || FadeLevel != 255 || FadeSpeed != 0) return;
    if (r.page == GridFrame && (GridState.Stage < 3 || GridState.ScrollTimer != 0)) return;
    r.pageKept = true;
    if (r.page == ShowVersusResult) r.versusSaid.push_back(VersusSaid(frame));
    if (r.page == LadderCompletedBanner) r.bannerSaid.push_back(BannerSaid(frame));
    if (!r.pngDir.empty()) {
        host::WriteFramePng(frame, r.pngDir + "/ladder_won_" + std::to_string(r.pages.size()) +
                                       "_" + r.pages.back() + ".png");
    }
    if (r.page == DrawLoadingPage) return;  // it ends by itself
    host::headless::SimulateKey("Return", true);
    r.enterFrames = 4;
}

void RaceFrame() {
    WonRun& r = *Current;
    const host::DisplayFrame* frame = host::RecentFrame();
    if (frame == nullptr) return;
    if (!r.sessionSeen && GameVars.PageDraw == GridFrame) {
        r.sessionSeen = true;
        if (++r.sessions > MOST_SESSIONS) host::headless::SimulateClose();
        r.welcome[0] = PhraseOf(PG_CIRCUIT_INTRO_B, static_cast<uint32_t>(GameVars.Circuit));
        r.welcome[1] = PhraseOf(PG_CIRCUIT_INTRO_A, static_cast<uint32_t>(GameVars.Circuit));
        r.seen.push_back({GameVars.Round, GameVars.LadderChances, WelcomeAskedFor(r.welcome)});
        r.place = 0;
        r.hoppedAt = 0;
        r.racedFrames = 0;
    }
    if (PageOnShow()) {
        ReleaseKeys();
        PageFrameSeen(*frame);
        return;
    }
    r.page = nullptr;
    if (r.enterFrames > 0) {
        r.enterFrames = 0;
        host::headless::SimulateKey("Return", false);
    }
    if (GameVars.Session != SESSION_RACE || GameVars.RaceExit != RACE_EXIT_NONE) {
        if (PlayerCars[0] != nullptr && GameVars.RaceExit == RACE_EXIT_END_REPLAY &&
            r.finishedAt.size() < r.seen.size())
            r.finishedAt.push_back(PlayerCars[0]->FinishPosition);
        ReleaseKeys();
        return;
    }
    Drive();
}

void MenuFrame() {
    WonRun& r = *Current;
    r.WalkToQuickRace(r.sessions > 0);
}

void HiscoreFrame() {
    WonRun& r = *Current;
    if (r.hiscoreFrames++ == 0 && Record != nullptr) {
        r.recordRound = static_cast<int8_t>(Record->Round);
        r.recordChances = Record->LadderChances;
        r.sequenceKind = Record->SequenceKind;
        r.resultKind = Record->PendingResult.Kind;
        r.resultRung = Record->PendingResult.ScoreA;
        if (GameVars.PlayerDriver[0] >= 0 && GameVars.PlayerDriver[0] < DRIVER_COUNT)
            r.recordPoints = Record->DriverPoints[GameVars.PlayerDriver[0]];
    }
    host::headless::SimulateClose();
}

class LadderWonRunTest : public ::testing::Test {
protected:
    void Play(WonRun& run) {
        testing_support::AnswerEndRaceMenuByDefault();
        testing_support::GameStart start;
        ASSERT_TRUE(testing_support::StartGame(start));
        RealRunRace = ProgramHooks.RunRace;
        ProgramHooks.RunRace = LadderRung;
        const char* dir = std::getenv("KESTREL_LADDER_PNG_DIR");
        run.pngDir = dir != nullptr ? dir : "";
        Current = &run;
        FrontEndFrameObserver = MenuFrame;
        HiscoreFrameObserver = HiscoreFrame;
        SessionEndObserver = SessionEnded;
        testing_support::ObserveRaceFrames(RaceFrame, testing_support::RacePages::Own);
        EXPECT_EQ(testing_support::RunGame(), 0);
    }
    void TearDown() override {
        // A run closed in a race (a ladder that would not end) left the race's sound on.
        StopSound();
        testing_support::StopGame();
        Current = nullptr;
    }
};

// The eleventh rung won on the last chance: the versus page congratulates, the classification and
// both standings follow, no credits page; the last rung is raced next, welcomed as a new
// circuit is, with all three chances. Won too, it completes the ladder: its banner, the loading
// page, and the initials entry of the ladder table for the top rung; the record keeps no round to
// resume, the three chances and the points of both wins.
TEST_F(LadderWonRunTest, AWonRungGoesOnToTheNextAndTheLastOneCompletesTheLadder) {
    WonRun run;
    Play(run);

    EXPECT_EQ(run.seen, (std::vector<SessionSeen>{{FIRST_ROUND, 1, true}, {12, 3, true}}));
    EXPECT_EQ(run.finishedAt, (std::vector<int>{1, 1})) << "the player won each rung's race";
    EXPECT_EQ(run.pages,
              (std::vector<std::string>{
                  "grid", "versus", "classification", "drivers", "constructors", "loading", "grid",
                  "versus", "classification", "drivers", "constructors", "completed", "loading"}));
    const std::string won = "62 CONGRATULATIONS, 85 YOU PLACED IN FRONT OF";
    EXPECT_EQ(run.versusSaid, (std::vector<std::string>{won, won}));
    EXPECT_EQ(run.bannerSaid, (std::vector<std::string>{"105 LADDER COMPLETED"}));
    EXPECT_EQ(run.hiscoreFrames, 1) << "the initials entry follows the completed ladder";
    EXPECT_EQ(run.recordRound, ROUND_NONE) << "a completed ladder leaves no round to resume";
    EXPECT_EQ(run.recordChances, 3);
    EXPECT_EQ(run.recordPoints, 20) << "a won rung scores its points: 10 for each win";
    EXPECT_EQ(run.sequenceKind, SEQUENCE_GP_HISCORE_CREDITS);
    EXPECT_EQ(run.resultKind, RESULT_LADDER);
    EXPECT_EQ(run.resultRung, 1) << "the completed ladder ranks as its top rung";
}

}  // namespace
