// The race program run headless, session by session, on the default data set: what each exit
// code leads to (the next session on the same load, the circuit loaded again, the finish), what
// a session starts from and what the next one keeps, the abandoned banners, the circuit's
// welcome, and a two-player record that finds no link.
#include "game/race/race_program.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "game/pages/in_race_pages.h"
#include "game/pages/grid_pages.h"
#include "game/pages/result_pages.h"
#include "game/race/game_vars.h"
#include "host/headless/headless.h"
#include "host/headless/joystick_controls.h"
#include "host/joystick.h"
#include "platform/frame_pacing.h"
#include "platform/game_record.h"
#include "platform/input.h"
#include "platform/input_queue.h"
#include "platform/input_tick.h"
#include "platform/replay.h"
#include "race/race_step.h"
#include "race/rosters.h"
#include "sound/cd_audio.h"
#include "sound/commentary.h"
#include "sound/voices.h"
#include "tests/support/race_program_run.h"

namespace {

using testing_support::CountLines;
using testing_support::CountPages;
using testing_support::RaceProgramRun;

// Frames a session runs before the test ends it.
constexpr int SESSION_FRAMES = 12;

// A Grand Prix record of the default data set: the first team's first driver alone on circuit 0.
void GrandPrixRecord(GameRecord& r) {
    r.GameType = RACE_SINGLE;
    r.ArcadeMode = 0;
    r.Track = 0;
    r.Team1 = 0;
    r.Driver1 = 0;
    r.Team2 = -1;
    r.Driver2 = -1;
    r.Difficulty = 0;
    r.Laps = 5;
    r.Fuel[0] = r.Fuel[1] = 60;
    r.Rounds = 3;
    r.Round = ROUND_NONE;
    r.CdMode = 0;
    r.EffectMode = 2;  // stereo
}

// What each session of a run was seen starting with, and how it was left.
struct Session {
    int session = -1;
    int loads = 0;  // circuit loads so far
    uint16_t replay = 0;
    uint16_t camera = 0;
    uint8_t endDone = 0;
    uint8_t fuel[2] = {};
    uint16_t music = 0;  // RaceMusicIndex
    int32_t arrowCar = 0;
    uint16_t twoMachines = 0;
    bool pauseLocks = false;
    uint16_t raceWon = 0, soundFade = 0;
    uint16_t outOfFuel = 0, pitBonus = 0;
    uint16_t frameStep = 0;
    std::vector<void (*)()> intro;  // the pages since the session before ended (or the start)
    std::vector<void (*)()> end;    // the pages of its end, to its end-of-race menu
};

// A run whose sessions each end after SESSION_FRAMES frames with `ending`, and whose session
// ends then take the codes of `dispatch` in turn (the last one for any further session).
struct StagedRun {
    RaceProgramRun run;
    std::vector<Session> seen;
    uint16_t ending = RACE_EXIT_SESSION_OVER;
    std::vector<uint16_t> dispatch;
    size_t ends = 0;
    size_t pageMark = 0;
    std::function<void()> sessionStart;  // after the first frame's look
    std::function<void(int)> onFrame;    // every frame, after the test's own
    std::function<void()> onEnd;         // at each session's end, before the next code is set

    void Start(void (*prepare)(GameRecord&)) {
        run.prepare = prepare;
        run.frame = [this](int frame) {
            if (frame == 0) {
                Session s;
                s.session = GameVars.Session;
                s.loads = CountLines(run.debug, "FINAL MALLOC");
                s.replay = ReplayMode.load();
                s.camera = GameVars.CameraMode;
                s.endDone = GameVars.EndDone;
                s.fuel[0] = GameVars.Fuel[0];
                s.fuel[1] = GameVars.Fuel[1];
                s.music = RaceMusicIndex;
                s.arrowCar = ArrowCar;
                s.twoMachines = GameVars.TwoMachines;
                s.pauseLocks = PauseLocks != nullptr;
                s.raceWon = GameVars.RaceWon;
                s.soundFade = GameVars.SoundFade;
                s.outOfFuel = GameVars.OutOfFuelTimer;
                s.pitBonus = GameVars.ArcadePitValue;
                s.frameStep = FrameStep;
                s.intro.assign(run.pages.begin() + static_cast<long>(pageMark), run.pages.end());
                pageMark = run.pages.size();
                seen.push_back(s);
                if (sessionStart) sessionStart();
            }
            if (frame == SESSION_FRAMES) {
                GameVars.RaceExit = ending;
                FadeOut(16);
            }
            if (onFrame) onFrame(frame);
        };
        run.sessionEnd = [this] {
            if (!seen.empty()) {
                seen.back().end.assign(run.pages.begin() + static_cast<long>(pageMark),
                                       run.pages.end());
            }
            pageMark = run.pages.size();
            if (onEnd) onEnd();
            if (dispatch.empty()) return;
            GameVars.RaceExit = dispatch[ends < dispatch.size() ? ends : dispatch.size() - 1];
            ++ends;
        };
        EXPECT_EQ(run.Run(), 0);
        EXPECT_TRUE(run.raced);
        EXPECT_EQ(run.raceResult, 0u);
    }
};

// Stand-ins for the intro pages expected: none, or the starting grid's pages.
void NoPage() {}
void Grid() {}

std::vector<int> Sessions(const std::vector<Session>& seen) {
    std::vector<int> out;
    for (const Session& s : seen) out.push_back(s.session);
    return out;
}
std::vector<int> Loads(const std::vector<Session>& seen) {
    std::vector<int> out;
    for (const Session& s : seen) out.push_back(s.loads);
    return out;
}

TEST(RaceProgramStages, EachExitCodeLeadsToItsNextStage) {
    const struct {
        const char* what;
        uint8_t session;  // the record's
        uint8_t gameType;
        uint8_t demo;
        std::vector<uint16_t> dispatch;
        std::vector<int> sessions;
        std::vector<int> loads;
        std::vector<void (*)()> intros;  // each session's intro page, a grid (nullptr), or none
        std::vector<int> playback;       // each session played back (1) or recorded (0)
    } cases[] = {
        {"practice over goes on to qualifying, then the race, on one load", SESSION_PRACTICE,
         RACE_SINGLE, 0,
         {RACE_EXIT_SESSION_OVER},
         {SESSION_PRACTICE, SESSION_QUALIFY, SESSION_RACE},
         {1, 1, 1},
         {ShowPracticeTitle, ShowQualifyingHeader, Grid},
         {0, 0, 0}},
        {"a restart races the record's session again on the same load", SESSION_QUALIFY,
         RACE_CHAMPIONSHIP, 0,
         {RACE_EXIT_SESSION_OVER, RACE_EXIT_RESTART, RACE_EXIT_SERIES_DONE},
         {SESSION_QUALIFY, SESSION_RACE, SESSION_QUALIFY},
         {1, 1, 1},
         {ShowQualifyingTitle, Grid, ShowQualifyingTitle},
         {0, 0, 0}},
        {"the next round loads the circuit again from the record's session", SESSION_QUALIFY,
         RACE_CHAMPIONSHIP, 0,
         {RACE_EXIT_SESSION_OVER, RACE_EXIT_CONTINUE, RACE_EXIT_SERIES_DONE},
         {SESSION_QUALIFY, SESSION_RACE, SESSION_QUALIFY},
         {1, 1, 2},
         {ShowQualifyingTitle, Grid, ShowQualifyingTitle},
         {0, 0, 0}},
        {"a replay starts the session again", SESSION_RACE, RACE_SINGLE, 0,
         {RACE_EXIT_REPLAY, RACE_EXIT_SERIES_DONE},
         {SESSION_RACE, SESSION_RACE},
         {1, 1},
         {Grid, NoPage},
         {0, 1}},
        {"a loaded code starts a session even in a demo", SESSION_RACE, RACE_SINGLE, 1,
         {RACE_EXIT_LOADED, RACE_EXIT_CONTINUE},
         {SESSION_RACE, SESSION_RACE},
         {1, 1},
         {NoPage, NoPage},
         {0, 0}},
        {"a demo finishes on any other code", SESSION_RACE, RACE_SINGLE, 1,
         {RACE_EXIT_CONTINUE},
         {SESSION_RACE},
         {1},
         {NoPage},
         {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        static uint8_t session, gameType, demo;
        session = c.session;
        gameType = c.gameType;
        demo = c.demo;
        StagedRun staged;
        staged.dispatch = c.dispatch;
        staged.Start([](GameRecord& r) {
            GrandPrixRecord(r);
            r.Session = session;
            r.GameType = gameType;
            r.DemoMode = demo;
        });
        EXPECT_EQ(Sessions(staged.seen), c.sessions);
        EXPECT_EQ(Loads(staged.seen), c.loads);
        ASSERT_EQ(staged.seen.size(), c.intros.size());
        for (size_t k = 0; k < c.intros.size(); ++k) {
            SCOPED_TRACE(k);
            // A playback is seen from the trackside cameras and keeps the race's classification
            // and points done; a recorded session does them afresh at its end.
            const Session& s = staged.seen[k];
            EXPECT_EQ(s.replay, c.playback[k] ? REPLAY_PLAYBACK : REPLAY_RECORD);
            if (!c.demo) {
                EXPECT_EQ(s.camera, c.playback[k] ? CAMERA_TRACKSIDE : CAMERA_CAR);
            }
            EXPECT_EQ(s.endDone, c.playback[k]);
            // The loading page before a circuit's load is no intro.
            std::vector<void (*)()> intro;
            for (void (*p)() : staged.seen[k].intro)
                if (p != DrawLoadingPage) intro.push_back(p);
            if (c.intros[k] == NoPage) {
                EXPECT_TRUE(intro.empty());
            } else if (c.intros[k] == Grid) {
                // The grid's own pages.
                EXPECT_FALSE(intro.empty());
                for (void (*p)() : intro) {
                    EXPECT_NE(p, ShowPracticeTitle);
                    EXPECT_NE(p, ShowQualifyingTitle);
                }
            } else {
                EXPECT_EQ(intro, std::vector<void (*)()>{c.intros[k]});
            }
        }
        // The finish: the loading page last.
        ASSERT_FALSE(staged.run.pages.empty());
        EXPECT_EQ(staged.run.pages.back(), DrawLoadingPage);
    }
}

// The pages after a race session, to its end-of-race menu and the series' bookkeeping that
// follows it: the single race's message and classification; a championship's classification and
// standings (without the constructors in a duel, which shows the duel's result first); a
// ladder's duel result and classification, then the standings when the duel was won, or the
// chances left when it was lost, and after the last chance the standings too. Only a won duel
// or a lost ladder scores its round's points.
TEST(RaceProgramStages, TheRacesResultPagesFollowTheSeriesAndTheDuel) {
    using Pages = std::vector<void (*)()>;
    const struct {
        const char* what;
        uint8_t gameType, duel, chances;
        Pages pages;
        bool points;
    } cases[] = {
        {"single race", RACE_SINGLE, 0, 3, {ShowSessionEndMessage, ShowRaceClassification}, true},
        {"championship", RACE_CHAMPIONSHIP, 0, 3,
         {ShowRaceClassification, ShowDriverStandings, ShowConstructorsStandings}, true},
        {"championship duel", RACE_CHAMPIONSHIP, 1, 3,
         {ShowVersusResult, ShowRaceClassification, ShowDriverStandings}, true},
        {"ladder duel won", RACE_LADDER, 0, 3,
         {ShowVersusResult, ShowRaceClassification, ShowDriverStandings,
          ShowConstructorsStandings},
         true},
        {"ladder duel lost, chances left", RACE_LADDER, 0, 2,
         {ShowVersusResult, ShowRaceClassification, ShowCreditsTitle}, false},
        {"ladder duel lost, the last chance", RACE_LADDER, 0, 0,
         {ShowVersusResult, ShowRaceClassification, ShowCreditsTitle, ShowDriverStandings,
          ShowConstructorsStandings},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        static uint8_t gameType, duel;
        gameType = c.gameType;
        duel = c.duel;
        StagedRun staged;
        staged.ending = RACE_EXIT_END_REPLAY;
        staged.dispatch = {RACE_EXIT_SERIES_DONE};
        // The duel as the check would have left it (the check is done once a race).
        staged.onFrame = [&](int frame) {
            if (frame != SESSION_FRAMES) return;
            GameVars.LadderChances = c.chances;
            GameVars.EndDone = 1;
        };
        staged.Start([](GameRecord& r) {
            GrandPrixRecord(r);
            r.GameType = gameType;
            r.Duel = duel;
            r.Session = SESSION_RACE;
            if (duel) {
                r.Team2 = 1;
                r.Driver2 = 2;
            }
        });
        ASSERT_EQ(staged.seen.size(), 1u);
        EXPECT_EQ(staged.seen[0].end, c.pages);
        int points = 0;
        for (const uint8_t p : staged.run.record.DriverPoints) points += p;
        EXPECT_EQ(points > 0, c.points);
    }
}

// A player who leaves in the middle of a session (the pause menu's abandon, an idle page's
// time-out) gets the abandoned banner of a single race or of a series in place of the results,
// and the series cannot be resumed.
TEST(RaceProgramStages, LeavingMidSessionShowsTheBannerOfTheRaceOrTheSeries) {
    const struct {
        const char* what;
        uint8_t gameType;
        void (*banner)();
        void (*other)();
    } cases[] = {
        {"single race", RACE_SINGLE, RaceAbandonedBanner, ChampionshipAbandonedBanner},
        {"championship", RACE_CHAMPIONSHIP, ChampionshipAbandonedBanner, RaceAbandonedBanner},
        {"ladder", RACE_LADDER, ChampionshipAbandonedBanner, RaceAbandonedBanner},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        static uint8_t gameType;
        gameType = c.gameType;
        StagedRun staged;
        staged.ending = RACE_EXIT_QUIT;
        staged.Start([](GameRecord& r) {
            GrandPrixRecord(r);
            r.GameType = gameType;
            r.Session = SESSION_RACE;
            r.Round = 2;
        });
        EXPECT_EQ(Sessions(staged.seen), std::vector<int>{SESSION_RACE});
        EXPECT_EQ(CountPages(staged.run, c.banner), 1);
        EXPECT_EQ(CountPages(staged.run, c.other), 0);
        // No results: the session's end pages are not shown.
        EXPECT_EQ(CountPages(staged.run, ShowRaceClassification), 0);
        ASSERT_FALSE(staged.run.pages.empty());
        EXPECT_EQ(staged.run.pages.back(), DrawLoadingPage);
        EXPECT_EQ(static_cast<int8_t>(staged.run.record.Round), ROUND_NONE);
    }
}

// Practice and qualifying over: the next session starts with the tanks the players chose for
// it (the pit menu's fill keeps it as the start fuel); with the music on, the race moves on to
// the playlist's next track, or back to its first at the end mark.
TEST(RaceProgramStages, TheNextSessionTakesTheStartFuelAndTheNextMusicTrack) {
    const struct {
        const char* what;
        uint8_t cdMode;
        int8_t second;  // the playlist's second entry
        uint16_t music;
        bool atLast = false;  // a full playlist without an end mark, playing its last entry
    } cases[] = {
        {"music, a second track", 1, 7, 1},
        {"music, the end mark", 1, -1, 0},
        {"music, the list's last entry", 1, 7, 0, true},
        {"effects only", 0, 7, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        static uint8_t cdMode;
        static int8_t second;
        static bool atLast;
        cdMode = c.cdMode;
        second = c.second;
        atLast = c.atLast;
        StagedRun staged;
        staged.dispatch = {RACE_EXIT_SESSION_OVER, RACE_EXIT_SESSION_OVER, RACE_EXIT_SERIES_DONE};
        staged.sessionStart = [] {
            GameVars.StartFuel[0] = static_cast<uint8_t>(40 + GameVars.Session);
            GameVars.StartFuel[1] = static_cast<uint8_t>(30 + GameVars.Session);
            GameVars.Fuel[0] = GameVars.Fuel[1] = 9;
            RaceMusicIndex = 5;
            if (atLast) MusicPlaylist.Index = CD_PLAY_LIST_LENGTH - 1;
        };
        staged.Start([](GameRecord& r) {
            GrandPrixRecord(r);
            r.Session = SESSION_PRACTICE;
            r.CdMode = cdMode;
            std::memset(r.CdPlayList, -1, sizeof r.CdPlayList);
            r.CdPlayList[0] = 4;
            r.CdPlayList[1] = second;
            r.CdPlayList[2] = 9;
            if (atLast) {
                for (int32_t k = 0; k < CD_PLAY_LIST_LENGTH; ++k)
                    r.CdPlayList[k] = static_cast<int8_t>(k % 12);
            }
            r.Gears[0] = 1;  // the byte after the list
        });
        ASSERT_EQ(Sessions(staged.seen),
                  (std::vector<int>{SESSION_PRACTICE, SESSION_QUALIFY, SESSION_RACE}));
        EXPECT_EQ(+staged.seen[0].fuel[0], 60);
        EXPECT_EQ(+staged.seen[1].fuel[0], 40);
        EXPECT_EQ(+staged.seen[1].fuel[1], 30);
        EXPECT_EQ(+staged.seen[2].fuel[0], 41);
        EXPECT_EQ(+staged.seen[2].fuel[1], 31);
        EXPECT_EQ(staged.seen[0].music, 0);
        EXPECT_EQ(staged.seen[1].music, c.cdMode == 1 ? c.music : 5);
    }
}

// With the music on, the next round of a series starts on the playlist's next track; with the
// effects alone the track is left as it was.
TEST(RaceProgramStages, TheNextRoundTakesTheNextMusicTrack) {
    for (const uint8_t cdMode : {uint8_t{RACE_AUDIO_MUSIC}, uint8_t{RACE_AUDIO_OFF}}) {
        SCOPED_TRACE(cdMode);
        static uint8_t mode;
        mode = cdMode;
        StagedRun staged;
        staged.dispatch = {RACE_EXIT_CONTINUE, RACE_EXIT_SERIES_DONE};
        staged.sessionStart = [] { RaceMusicIndex = 5; };
        staged.Start([](GameRecord& r) {
            GrandPrixRecord(r);
            r.GameType = RACE_CHAMPIONSHIP;
            r.Session = SESSION_RACE;
            r.CdMode = mode;
            std::memset(r.CdPlayList, -1, sizeof r.CdPlayList);
            r.CdPlayList[0] = 4;
            r.CdPlayList[1] = 7;
        });
        ASSERT_EQ(Loads(staged.seen), (std::vector<int>{1, 2}));
        EXPECT_EQ(staged.seen[1].music, cdMode == RACE_AUDIO_MUSIC ? 1 : 5);
    }
}

// A record of two players on two machines that finds no link races on this machine alone: no
// wait for another machine, no linked pause, and the other player's arrow only in the race.
TEST(RaceProgramStages, ATwoMachineRecordWithoutALinkRacesHere) {
    StagedRun staged;
    staged.dispatch = {RACE_EXIT_SESSION_OVER, RACE_EXIT_SERIES_DONE};
    staged.Start([](GameRecord& r) {
        GrandPrixRecord(r);
        r.Session = SESSION_QUALIFY;
        r.TwoPlayer = 1;
        r.MachineNumber = 0;
        r.Team2 = 1;
        r.Driver2 = 2;
        r.PlayerArrow = 1;
    });
    ASSERT_EQ(Sessions(staged.seen), (std::vector<int>{SESSION_QUALIFY, SESSION_RACE}));
    for (const Session& s : staged.seen) {
        EXPECT_EQ(s.twoMachines, 0);
        EXPECT_FALSE(s.pauseLocks);
    }
    EXPECT_EQ(staged.seen[0].arrowCar, NO_ARROW_CAR);
    EXPECT_EQ(staged.seen[1].arrowCar, DriverRoster[2].CarIndex);
    EXPECT_NE(staged.seen[1].arrowCar, NO_ARROW_CAR);
}

// The phrase queue as the first page of a session finds it: how far it was filled and taken.
struct Queue {
    uint8_t head = 0, tail = 0;
    uint32_t slots[PHRASE_QUEUE_SIZE] = {};
    uint8_t priorities[PHRASE_QUEUE_SIZE] = {};
    int16_t circuit = 0;
    uint32_t introA = 0, introB = 0;  // the circuit's first and second introductions
};
Queue QueueNow() {
    Queue q;
    q.head = PhraseQueue.Head.load();
    q.tail = PhraseQueue.Tail.load();
    for (size_t i = 0; i < PHRASE_QUEUE_SIZE; ++i) {
        q.slots[i] = PhraseQueue.Slots[i].Value;
        q.priorities[i] = PhraseQueue.Slots[i].Priority;
    }
    q.circuit = GameVars.Circuit;
    if (CommentaryIndex != nullptr) {
        q.introA = PhraseOf(PG_CIRCUIT_INTRO_A, static_cast<uint32_t>(q.circuit));
        q.introB = PhraseOf(PG_CIRCUIT_INTRO_B, static_cast<uint32_t>(q.circuit));
    }
    return q;
}

// A run with the commentary on whose sessions end as `dispatch` says; the queue at the first
// page of each session.
struct SpokenRun : StagedRun {
    std::vector<Queue> starts;
    bool pageSeen = false;

    void Start(void (*prepare)(GameRecord&)) {
        run.sound = true;
        // The loading pages come before the circuit's load, and so before its welcome.
        run.page = [this](void (*page)()) {
            if (pageSeen || page == DrawLoadingPage) return;
            pageSeen = true;
            starts.push_back(QueueNow());
        };
        onEnd = [this] { pageSeen = false; };
        StagedRun::Start(prepare);
    }
};

// The circuit's welcome is said, at the top priority, when the commentary is on at the start of
// the run's first session and again when the next round's circuit is loaded; not for the
// sessions that follow on the same load nor for a restart. A championship in its calendar's
// order says the circuit's third introduction alone.
TEST(RaceProgramStages, TheWelcomeIsSaidAtTheFirstSessionOfEachLoad) {
    SpokenRun spoken;
    spoken.dispatch = {RACE_EXIT_SESSION_OVER, RACE_EXIT_RESTART, RACE_EXIT_SESSION_OVER,
                       RACE_EXIT_CONTINUE, RACE_EXIT_SERIES_DONE};
    spoken.Start([](GameRecord& r) {
        GrandPrixRecord(r);
        r.GameType = RACE_CHAMPIONSHIP;
        r.Order = 0;
        r.Session = SESSION_QUALIFY;
        r.CdMode = RACE_AUDIO_COMMENTARY;
    });
    ASSERT_EQ(Sessions(spoken.seen), (std::vector<int>{SESSION_QUALIFY, SESSION_RACE,
                                                       SESSION_QUALIFY, SESSION_RACE,
                                                       SESSION_QUALIFY}));
    ASSERT_EQ(spoken.starts.size(), 5u);
    // One phrase queued and taken at once to be spoken; none queued.
    const uint8_t tails[] = {1, 0, 0, 0, 1};
    for (size_t k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(spoken.starts[k].tail, tails[k]);
        EXPECT_EQ(spoken.starts[k].head, tails[k] == 1 ? 0 : 7);
    }
    EXPECT_NE(spoken.starts[4].circuit, spoken.starts[0].circuit) << "the next round's";
}

// The gibberish mode alone, with the commentary on, loads the commentary at its low pitch (192);
// with another hidden mode beside it, or without it, the commentary speaks at its own (256).
TEST(RaceProgramStages, TheGibberishModeAloneLowersTheCommentarysPitch) {
    const struct {
        const char* what;
        uint16_t cheats;
        uint16_t pitch;
    } cases[] = {
        {"no hidden mode", 0, 256},
        {"gibberish", CHEAT_GIBBERISH_MODE, 192},
        {"gibberish and the bonus circuit", CHEAT_GIBBERISH_MODE | CHEAT_BONUS_TRACK, 256},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        static uint16_t cheats;
        cheats = c.cheats;
        SpeechPitch = 0;
        StagedRun staged;
        staged.run.sound = true;
        staged.dispatch = {RACE_EXIT_SERIES_DONE};
        uint16_t pitch = 0;
        staged.sessionStart = [&] { pitch = SpeechPitch; };
        staged.Start([](GameRecord& r) {
            GrandPrixRecord(r);
            r.Session = SESSION_QUALIFY;
            r.CdMode = RACE_AUDIO_COMMENTARY;
            r.CheatMode = cheats;
        });
        EXPECT_EQ(pitch, c.pitch);
    }
}

// In a random order the welcome is the round's name, the circuit's second introduction and
// then its first; the bonus circuit has none.
TEST(RaceProgramStages, ARandomOrderNamesTheRoundAndTheBonusCircuitHasNoWelcome) {
    {
        SCOPED_TRACE("ladder");
        SpokenRun spoken;
        spoken.dispatch = {RACE_EXIT_SERIES_DONE};
        spoken.Start([](GameRecord& r) {
            GrandPrixRecord(r);
            r.GameType = RACE_LADDER;
            r.CdMode = RACE_AUDIO_COMMENTARY;
        });
        ASSERT_EQ(spoken.starts.size(), 1u);
        const Queue& q = spoken.starts[0];
        ASSERT_EQ(q.tail, 3);
        EXPECT_EQ(q.head, 0) << "the round's name is spoken first";
        ASSERT_NE(q.introB, 0u);
        EXPECT_EQ(q.slots[1], q.introB);
        EXPECT_EQ(q.slots[2], q.introA);
        EXPECT_EQ(q.priorities[1], 255);
        EXPECT_EQ(q.priorities[2], 255);
    }
    // Circuit 16, the last of the season, is welcomed (its one phrase queued and taken at once
    // to be spoken); the bonus circuit 17 is not.
    const struct {
        uint8_t track;
        uint8_t tail, head;
    } circuits[] = {{16, 1, 0}, {17, 0, 7}};
    for (const auto& c : circuits) {
        SCOPED_TRACE(int(c.track));
        static uint8_t track;
        track = c.track;
        SpokenRun spoken;
        spoken.dispatch = {RACE_EXIT_SERIES_DONE};
        spoken.Start([](GameRecord& r) {
            GrandPrixRecord(r);
            r.Track = track;
            r.Session = SESSION_QUALIFY;
            r.CdMode = RACE_AUDIO_COMMENTARY;
        });
        ASSERT_EQ(spoken.starts.size(), 1u);
        EXPECT_EQ(spoken.starts[0].circuit, c.track);
        EXPECT_EQ(spoken.starts[0].tail, c.tail);
        EXPECT_EQ(spoken.starts[0].head, c.head);
    }
}

// At a session's end the commentary still waiting is dropped, a won race's too: the race
// sound's mute at the end empties the queue (a phrase playing goes on to its end).
TEST(RaceProgramStages, ASessionsEndDropsTheWaitingCommentary) {
    for (const uint8_t won : {uint8_t{0}, uint8_t{1}}) {
        SCOPED_TRACE(won ? "won" : "not won");
        static uint8_t raceWon;
        raceWon = won;
        StagedRun staged;
        staged.run.sound = true;
        staged.dispatch = {RACE_EXIT_SERIES_DONE};
        uint32_t a = 0, b = 0;
        Queue atEnd;
        // Two phrases wait behind one that is playing as the session ends.
        staged.onFrame = [&](int frame) {
            if (frame != SESSION_FRAMES) return;
            a = PhraseOf(PG_CIRCUIT_INTRO_C, 1);
            b = PhraseOf(PG_CIRCUIT_INTRO_C, 2);
            PhraseQueue.Busy = 2;
            CommentaryVoice.Playing = 1;
            SayPhrases(255, {a, b});
            GameVars.RaceWon = raceWon;
        };
        staged.onEnd = [&] {
            atEnd = QueueNow();
            CommentaryVoice.Playing = 0;
        };
        staged.Start([](GameRecord& r) {
            GrandPrixRecord(r);
            r.Session = SESSION_QUALIFY;
            r.CdMode = RACE_AUDIO_COMMENTARY;
        });
        ASSERT_NE(a, 0u);
        EXPECT_EQ(atEnd.head, 7);
        EXPECT_EQ(atEnd.tail, 0);
    }
}

// While a session's ending fades the picture out, the cars' and the outside sounds fade with
// it, 8 a displayed frame; not while the ending's delay is still pending, nor without the sound
// fade.
TEST(RaceProgramStages, TheRaceSoundFadesWithThePicture) {
    const struct {
        const char* what;
        uint8_t soundFade;
        uint16_t delay;
        int32_t step;  // the change of each group's volume a frame
    } cases[] = {
        {"the sound fade", 1, 0, -8},
        {"no sound fade", 0, 0, 0},
        {"the ending's delay pending", 1, 200, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StagedRun staged;
        staged.run.sound = true;
        staged.dispatch = {RACE_EXIT_SERIES_DONE};
        staged.ending = RACE_EXIT_NONE;
        std::vector<uint16_t> car, outside;
        int frames = 0;
        staged.run.everyFrame = [&] {
            if (GameVars.RaceExit == RACE_EXIT_NONE) return;
            car.push_back(SoundState.GroupVolume[SOUND_GROUP_CAR]);
            outside.push_back(SoundState.GroupVolume[SOUND_GROUP_AMBIENT]);
        };
        staged.onFrame = [&](int frame) {
            if (frame != SESSION_FRAMES) return;
            SetGroupVolume(SOUND_GROUP_CAR, 200);
            SetGroupVolume(SOUND_GROUP_AMBIENT, 180);
            GameVars.RaceExit = RACE_EXIT_SESSION_OVER;
            GameVars.SoundFade = c.soundFade;
            FadeOut(16);
            FadeDelay = c.delay;
            ++frames;
        };
        staged.Start([](GameRecord& r) {
            GrandPrixRecord(r);
            r.Session = SESSION_QUALIFY;
        });
        ASSERT_EQ(frames, 1);
        ASSERT_GE(car.size(), 4u);
        for (size_t k = 0; k < 4; ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(car[k], 200 + c.step * static_cast<int32_t>(k + 1));
            EXPECT_EQ(outside[k], 180 + c.step * static_cast<int32_t>(k + 1));
        }
    }
}

// Any button of this machine's pad ends a demo race (the picture fades out at speed 16 and the
// sound with it); in a player's race the same press is the player's driving.
TEST(RaceProgramStages, AButtonEndsADemoRace) {
    for (const uint8_t demo : {uint8_t{1}, uint8_t{0}}) {
        SCOPED_TRACE(demo ? "demo" : "a player's race");
        static uint8_t demoMode;
        demoMode = demo;
        StagedRun staged;
        staged.dispatch = {RACE_EXIT_SERIES_DONE};
        std::vector<uint16_t> exits;
        uint8_t soundFade = 0;
        int16_t fadeSpeed = 0;  // as the exit code was first seen set
        int lastFrame = -1, exitFrame = -1;  // the session's frames before the exit code
        staged.run.everyFrame = [&] {
            if (GameVars.RaceExit != RACE_EXIT_NONE && fadeSpeed == 0) fadeSpeed = FadeSpeed;
            if (GameVars.RaceExit != RACE_EXIT_NONE && exitFrame < 0) exitFrame = lastFrame + 1;
        };
        staged.onFrame = [&lastFrame](int frame) {
            lastFrame = frame;
            if (frame == 4) host::headless::SimulateKey("Space", true);
        };
        staged.onEnd = [&] {
            host::headless::SimulateKey("Space", false);
            exits.push_back(GameVars.LastRaceExit);
            soundFade = GameVars.SoundFade;
        };
        staged.Start([](GameRecord& r) {
            GrandPrixRecord(r);
            r.Session = SESSION_RACE;
            r.DemoMode = demoMode;
        });
        EXPECT_EQ(exits, std::vector<uint16_t>{demo ? uint16_t{RACE_EXIT_DEMO_KEY}
                                                    : uint16_t{RACE_EXIT_SESSION_OVER}});
        if (demo) {
            EXPECT_GT(exitFrame, 4);
            EXPECT_LT(exitFrame, SESSION_FRAMES) << "the press ends the demo";
            EXPECT_EQ(soundFade, 1);
            EXPECT_EQ(fadeSpeed, -16) << "the picture fades out at speed 16";
        }
        ASSERT_FALSE(staged.run.pages.empty());
        EXPECT_EQ(staged.run.pages.back(), DrawLoadingPage);
    }
}

// SELECT and START held together (a game controller's back and start buttons) leave the race at
// once: no session end, no result page, no loading page and no further session; the input tick
// stops.
TEST(RaceProgramStages, SelectAndStartLeaveTheRaceAtOnce) {
    bool held = false;
    const auto release = [&held] {
        held = false;
        host::SetJoystickButtons(0);
        host::RemoveScriptedJoystick();
        JoystickPresent = 0;
        ControlMode = CONTROL_KEYBOARD;
        JoyType = JOY_DIGITAL;
    };
    StagedRun staged;
    int ends = 0;
    size_t pagesAtAbort = 0;
    staged.onFrame = [&](int frame) {
        if (frame != 4 || staged.seen.size() != 1) return;
        host::ScriptJoystick(host::ControllerJoystickCaps());
        LookForJoystick();
        ControlMode = CONTROL_JOYSTICK;
        JoyType = JOY_DIGITAL;
        host::SetJoystickButtons((1u << host::JOY_BUTTON_BACK) | (1u << host::JOY_BUTTON_START));
        held = true;
        pagesAtAbort = staged.run.pages.size();
    };
    // A race that went on shows the next session's title or starts a session again: the buttons
    // are let go there, so that it can be seen to go on.
    staged.run.page = [&](void (*)()) {
        if (held) release();
    };
    staged.sessionStart = [&] {
        if (held) release();
    };
    staged.onEnd = [&] { ++ends; };
    staged.Start([](GameRecord& r) {
        GrandPrixRecord(r);
        r.Session = SESSION_PRACTICE;
    });
    const uint32_t tick = TickTimer.load();
    release();
    EXPECT_EQ(Sessions(staged.seen), std::vector<int>{SESSION_PRACTICE});
    EXPECT_EQ(ends, 0) << "an aborted session has no end";
    EXPECT_EQ(staged.run.pages.size(), pagesAtAbort) << "no page after the abort";
    EXPECT_EQ(tick, 0u) << "the input tick stops";
}

// Whatever the session before left (a won race, its sound fade, an empty tank's count, the
// Arcade pit bonus spent, the trackside view), the next session starts afresh.
TEST(RaceProgramStages, TheNextSessionStartsAfresh) {
    StagedRun staged;
    staged.dispatch = {RACE_EXIT_SESSION_OVER, RACE_EXIT_SERIES_DONE};
    staged.onFrame = [](int frame) {
        if (frame != SESSION_FRAMES || GameVars.Session != SESSION_QUALIFY) return;
        GameVars.RaceWon = 1;
        GameVars.SoundFade = 1;
        GameVars.OutOfFuelTimer = 500;
        GameVars.ArcadePitValue = 3;
        GameVars.CameraMode = CAMERA_TRACKSIDE;
    };
    staged.Start([](GameRecord& r) {
        GrandPrixRecord(r);
        r.Session = SESSION_QUALIFY;
    });
    ASSERT_EQ(Sessions(staged.seen), (std::vector<int>{SESSION_QUALIFY, SESSION_RACE}));
    // Each session runs at 30 steps a second, two ticks a frame, also after the grid's pages
    // (which run at one).
    for (const Session& s : staged.seen) EXPECT_EQ(s.frameStep, 2) << "session " << s.session;
    const Session& race = staged.seen[1];
    EXPECT_EQ(race.raceWon, 0);
    EXPECT_EQ(race.soundFade, 0);
    EXPECT_EQ(race.outOfFuel, 0);
    EXPECT_EQ(race.pitBonus, 20);
    EXPECT_EQ(race.camera, CAMERA_CAR);
    EXPECT_EQ(race.endDone, 0);
}

}  // namespace
