// The commentary triggers and the race call-outs: a small field of cars whose places, laps, lines
// and gears a test moves frame by frame, with the events raised and the phrases queued recorded.
#include "sound/commentary_triggers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "host/headless/sound_controls.h"
#include "host/sound.h"
#include "platform/resource_set.h"
#include "race/car.h"
#include "race/computer_drivers.h"
#include "race/game_vars_block.h"
#include "race/lap_lines.h"
#include "race/race_clock.h"
#include "race/race_step.h"
#include "race/rosters.h"
#include "race/session_timing.h"
#include "sound/buffer_sound.h"
#include "sound/commentary.h"
#include "sound/commentary_events.h"
#include "sound/commentary_tick.h"
#include "sound/voices.h"
#include "tests/support/commentary_fixture.h"

namespace {

struct Raised {
    int frame, event, car, mask;
    bool operator==(const Raised&) const = default;
};
struct Said {
    int frame;
    uint32_t value;
    int priority;
    bool operator==(const Said&) const = default;
};

constexpr uint32_t START = 10000;  // race-clock ms of the start

class CommentaryTriggersTest : public testing_support::CommentaryFixture {
protected:
    void SetUp() override {
        CommentaryFixture::SetUp();
        ASSERT_NE(Open(), nullptr);
        InitDriverRoster();
        Field(26, SESSION_RACE);
    }
    void TearDown() override {
        GameVars = GameVarsBlock{};
        UpdateCommentaryHook = nullptr;
        CommentaryFixture::TearDown();
    }

    // A field of `cars` cars in grid order, car c in place c + 1 driven by driver c + 2 (car 0 by
    // the player), past the start, and the session's sound set up watching car 0.
    void Field(int cars, int16_t session, uint32_t seed = 77) {
        Forget();
        frame = 0;
        StartEventRace(seed);
        GameVars.NumCars = static_cast<uint16_t>(cars);
        GameVars.Session = session;
        GameVars.RaceLaps = 5;
        GameVars.StartTime = START;
        GameVars.ViewedCar = 0;
        RaceClock = START + 5000;
        FillSessionEvents();
        for (int c = 0; c < MAX_CARS; ++c) {
            Cars[c] = Car{};
            CarAIs[c] = CarAI{};
            PitStopTimes[c] = 0;
            Cars[c].Controller = c == 0 ? 0 : -1;
            Cars[c].PlayerSlot = c == 0 ? 0 : -1;
            Cars[c].Driver = static_cast<int16_t>(c + 2);
            Cars[c].AheadCar = 255;
            Cars[c].Laps = 2;
            Cars[c].Body.Speed = 200;
            CarAIs[c].Position = static_cast<uint8_t>(c < cars ? c + 1 : 0);
            QualifyingOrder[c].Driver = static_cast<uint16_t>(c + 2);
        }
        BestLap = PrevBestLap = NO_LAP_TIME;
        BestSplit1 = BestSplit2 = -1;
        ResetCommentary();
        Hold();
        ResetCommentaryMemory();
        PrimeCommentaryTriggers(0);
        CommentaryMemory.FrameCounter = 1;  // away from the fillers' frames
    }
    // The car in `place` takes the watched car's place and the watched car goes to `place`.
    static void MoveWatchedCarTo(int place) {
        const int was = CarAIs[0].Position;
        for (int c = 1; c < GameVars.NumCars; ++c)
            if (CarAIs[c].Position == place) CarAIs[c].Position = static_cast<uint8_t>(was);
        CarAIs[0].Position = static_cast<uint8_t>(place);
    }
    // The watched car starts the session in `place`.
    static void StartIn(int place) {
        MoveWatchedCarTo(place);
        PrimeCommentaryTriggers(0);
    }
    static uint32_t Name(int car) {
        return PhraseOf(PG_DRIVER_NAMES, static_cast<uint32_t>(car + 2));
    }
    static uint32_t Place(int place) {
        return PhraseOf(PG_POSITION_NAMES, static_cast<uint32_t>(place - 1));
    }

    // One frame as the race sound runs it: the triggers, then the call-outs at the end of the
    // event handler (the handler itself is left out so that the events stay visible). The events
    // raised and the phrases queued are taken into the records, and the queue is emptied.
    void Frame() {
        UpdateCommentaryTriggers();
        TimingLineTriggers();
        UpdateCommentary();
        Record();
        ++frame;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    void Record() {
        for (uint32_t i = 0; i < PendingEventCount; ++i) {
            const PendingEvent& p = PendingEvents[i];
            raised.push_back({frame, p.Event, p.Car, p.VariantMask});
        }
        PendingEventCount = 0;
        for (uint8_t i = (PhraseQueue.Head + 1) & 7; i != PhraseQueue.Tail; i = (i + 1) & 7)
            said.push_back({frame, PhraseQueue.Slots[i].Value, PhraseQueue.Slots[i].Priority});
        ClearPhraseQueue();
        Hold();
        // The cool-downs run down as the event handler would run them.
        for (CommentaryEvent& e : CommentaryEvents)
            if (e.Cooldown) --e.Cooldown;
    }
    std::vector<int> Events() const {
        std::vector<int> out;
        for (const Raised& r : raised) out.push_back(r.event);
        return out;
    }
    // The values queued at one priority, in order.
    std::vector<uint32_t> SaidAt(int priority) const {
        std::vector<uint32_t> out;
        for (const Said& s : said)
            if (s.priority == priority) out.push_back(s.value);
        return out;
    }
    void Forget() {
        raised.clear();
        said.clear();
    }

    int frame = 0;
    std::vector<Raised> raised;
    std::vector<Said> said;
};

TEST_F(CommentaryTriggersTest, TheEventHandlerEndsWithTheCallouts) {
    CommentaryMemory.CalloutCounter = 3000;
    UpdateEventHandler();
    Record();
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said[0], (Said{0, PhraseOf(PG_RUNNING_ORDER_INTRO, 0), 200}));
    EXPECT_EQ(CommentaryMemory.CalloutCounter, 3001);
}

TEST_F(CommentaryTriggersTest, OnePlaceWaitsEightyFramesAndTwoPlacesAreCommentedAtOnce) {
    struct Case {
        const char* what;
        int from, to;
        int frameOfComment;
        int event;
    };
    const Case cases[] = {
        {"one place gained", 12, 11, 80, 20}, {"two places gained at once", 12, 10, 0, 20},
        {"one place lost", 11, 12, 80, 21},   {"into the first six", 7, 6, 80, 22},
        {"into the lead", 2, 1, 80, 23},      {"two places lost at once", 3, 5, 0, 21},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Field(26, SESSION_RACE);
        StartIn(c.from);
        MoveWatchedCarTo(c.to);
        Frames(120);
        EXPECT_EQ(raised, (std::vector<Raised>{{c.frameOfComment, c.event, 0, 0}}));
    }
}

TEST_F(CommentaryTriggersTest, TheLeadAndTheFirstSixAreAnnouncedOnceUntilTheyAreLost) {
    StartIn(2);
    for (const int place : {1, 2, 1}) {
        MoveWatchedCarTo(place);
        Frames(90);
    }
    // Losing the lead lets the regained lead be announced again.
    EXPECT_EQ(Events(), (std::vector<int>{23, 21, 23}));

    Field(26, SESSION_RACE);
    StartIn(8);
    Forget();
    for (const int place : {5, 4, 8, 6}) {
        MoveWatchedCarTo(place);
        Frames(90);
    }
    // Into the first six, one more place (the first six were said), out of them, back in.
    EXPECT_EQ(Events(), (std::vector<int>{22, 20, 21, 22}));

    Field(26, SESSION_RACE);
    StartIn(8);
    Forget();
    for (const int place : {6, 7, 6}) {
        MoveWatchedCarTo(place);
        Frames(90);
    }
    // Seventh is outside the first six: back in sixth is announced again.
    EXPECT_EQ(Events(), (std::vector<int>{22, 21, 22}));

    Field(26, SESSION_RACE);
    StartIn(8);
    Forget();
    for (const int place : {5, 6, 5}) {
        MoveWatchedCarTo(place);
        Frames(90);
    }
    // A place lost within the first six keeps them said.
    EXPECT_EQ(Events(), (std::vector<int>{22, 21, 20}));
}

TEST_F(CommentaryTriggersTest, NothingIsTriggeredInTheFirstTwoSecondsAfterTheStart) {
    struct Case {
        uint32_t sinceStart;
        bool triggers;
    };
    for (const Case c : {Case{0, false}, Case{1000, false}, Case{2000, false}, Case{2001, true}}) {
        SCOPED_TRACE(c.sinceStart);
        Field(26, SESSION_RACE);
        RaceClock = START + c.sinceStart;
        MoveWatchedCarTo(9);  // two places gained
        Cars[0].Body.Speed = 0;
        Frame();
        EXPECT_EQ(!raised.empty(), c.triggers);
    }
    // Before the start signal the clock is short of the start time.
    Field(26, SESSION_RACE);
    RaceClock = START - 500;
    MoveWatchedCarTo(9);
    Frame();
    EXPECT_TRUE(raised.empty());
}

TEST_F(CommentaryTriggersTest, AFinishIsSpokenByPlaceAgainstTheGridPlace) {
    struct Case {
        int cars, gridIndex, place;
        std::vector<int> events;
        bool placeAndName;
    };
    const Case cases[] = {
        {26, 9, 10, {}, true},     // near its grid place
        {26, 9, 5, {12}, true},    // in the first six
        {26, 5, 6, {12}, true},    // sixth, at its grid place: still in the first six
        {26, 6, 7, {}, true},      // seventh, at its grid place: out of the first six
        {26, 9, 15, {14}, true},   // well below its grid place
        {26, 9, 1, {11}, false},   // the winner
        {26, 15, 8, {13}, true},   // well above its grid place
        {26, 20, 22, {14}, true},  // below twentieth whatever the grid
        {26, 9, 12, {}, true},     // two places below its grid place
        {26, 9, 13, {14}, true},   // three places below
        {26, 15, 14, {}, true},    // two places above its grid place
        {26, 15, 13, {13}, true},  // three places above
        {26, 19, 20, {}, true},    // twentieth from grid index 19
        {26, 19, 21, {14}, true},  // twenty-first from grid index 19
        {2, 0, 2, {}, true},       // a duel: place and name only
        {2, 1, 1, {11}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.cars << " cars, grid index " << c.gridIndex << ", place " << c.place);
        Field(c.cars, SESSION_RACE);
        std::swap(QualifyingOrder[0].Driver, QualifyingOrder[c.gridIndex].Driver);
        StartIn(c.place);
        Cars[0].Laps = static_cast<uint16_t>(GameVars.RaceLaps + 1);
        Cars[0].FinishPosition = static_cast<uint8_t>(c.place);
        Frame();
        std::vector<Raised> expected;
        for (const int e : c.events) expected.push_back({0, e, 0, 0});
        EXPECT_EQ(raised, expected);
        EXPECT_EQ(SaidAt(255), c.placeAndName ? (std::vector<uint32_t>{Place(c.place), Name(0)})
                                              : std::vector<uint32_t>{});
        EXPECT_EQ(CommentaryRaceOver, 1);
        EXPECT_EQ(CommentaryMemory.CalloutCounter, 0);
        Forget();
        MoveWatchedCarTo(c.place == 1 ? 2 : 1);
        Frames(100);
        EXPECT_TRUE(raised.empty() && said.empty()) << "the race is over for the commentary";
    }
}

TEST_F(CommentaryTriggersTest, TheLastTwoLapsAreAnnounced) {
    struct Case {
        int laps, event;
    };
    for (const Case c : {Case{4, 15}, Case{5, 16}, Case{3, -1}}) {
        SCOPED_TRACE(c.laps);
        Field(26, SESSION_RACE);
        Cars[0].Laps = static_cast<uint16_t>(c.laps);
        Frame();
        const std::vector<Raised> expected =
            c.event < 0 ? std::vector<Raised>{} : std::vector<Raised>{{0, c.event, 0, 0}};
        EXPECT_EQ(raised, expected);
    }
}

TEST_F(CommentaryTriggersTest, TheRunningOrderNamesTheFirstSixOrTheFirstFourAtOnce) {
    // The long form or, one time in six, the short one: over a few seeds both are heard.
    std::set<size_t> forms;
    for (uint32_t seed = 1; seed <= 30; ++seed) {
        SCOPED_TRACE(seed);
        Field(26, SESSION_RACE, seed);
        CommentaryMemory.CalloutCounter = 3000;
        Forget();
        frame = 0;
        Frames(700);
        const uint32_t intro = PhraseOf(PG_RUNNING_ORDER_INTRO, 0);
        const std::vector<uint32_t> first = SaidAt(200);
        ASSERT_FALSE(first.empty());
        EXPECT_EQ(first[0], intro);
        forms.insert(first.size());
        if (first.size() == 5) {
            EXPECT_EQ(first, (std::vector<uint32_t>{intro, Name(0), Name(1), Name(2), Name(3)}));
            EXPECT_TRUE(SaidAt(180).empty());
            continue;
        }
        ASSERT_EQ(first.size(), 3u);
        EXPECT_EQ(first[2], Name(0));
        EXPECT_EQ(said.front().frame, 0);
        // Places 2 to 6, 101 frames apart (the delay of 100 runs out first), from one set.
        const std::vector<uint32_t> rest = SaidAt(180);
        ASSERT_EQ(rest.size(), 10u);
        int set = -1;
        for (int s = 0; s < 4; ++s) {
            static const PhraseGroup SETS[4] = {PG_POSITION_NAMES, PG_RUNNING_ORDER_B,
                                                PG_RUNNING_ORDER_C, PG_RUNNING_ORDER_D};
            const PhraseGroup g = SETS[s];
            if (first[1] == PhraseOf(g, 0)) set = s;
            if (set == s)
                for (int k = 1; k < 6; ++k) {
                    EXPECT_EQ(rest[static_cast<size_t>(2 * k - 2)],
                              PhraseOf(g, static_cast<uint32_t>(k)));
                    EXPECT_EQ(rest[static_cast<size_t>(2 * k - 1)], Name(k));
                }
        }
        EXPECT_NE(set, -1);
        std::vector<int> frames;
        for (const Said& s : said)
            if (s.priority == 180 && (frames.empty() || frames.back() != s.frame))
                frames.push_back(s.frame);
        EXPECT_EQ(frames, (std::vector<int>{101, 202, 303, 404, 505}));
    }
    EXPECT_EQ(forms, (std::set<size_t>{3, 5}));
}

// With three cars the short form names all three at once.
TEST_F(CommentaryTriggersTest, InAThreeCarRaceTheShortRunningOrderNamesTheThree) {
    bool heard = false;
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE(seed);
        Field(3, SESSION_RACE, seed);
        CommentaryMemory.CalloutCounter = 3000;
        Forget();
        frame = 0;
        Frames(20);
        const uint32_t intro = PhraseOf(PG_RUNNING_ORDER_INTRO, 0);
        const std::vector<uint32_t> first = SaidAt(200);
        ASSERT_FALSE(first.empty());
        if (first.size() != 4) continue;
        EXPECT_EQ(first, (std::vector<uint32_t>{intro, Name(0), Name(1), Name(2)}));
        heard = true;
    }
    EXPECT_TRUE(heard);
}

// Of 3,000 running-order call-outs about one in six (500) take the short form; one in five
// would be 600 and one in seven 429.
TEST_F(CommentaryTriggersTest, TheShortRunningOrderComesOneTimeInSix) {
    Field(3, SESSION_RACE, 5);
    int shortForms = 0;
    for (int i = 0; i < 3000; ++i) {
        CommentaryMemory.CalloutCounter = 3000;
        CommentaryMemory.RunningOrderDelay = 0;
        Forget();
        Frame();
        if (SaidAt(200).size() == 4) ++shortForms;
    }
    EXPECT_GT(shortForms, 460);
    EXPECT_LT(shortForms, 540);
}

TEST_F(CommentaryTriggersTest, ALoneCarHasNoRunningOrderAndNoFinishCallouts) {
    struct Case {
        int cars;
        size_t phrases;  // of the running order, then of the winner
    };
    for (const Case c : {Case{1, 0}, Case{2, 5 + 2}}) {
        SCOPED_TRACE(c.cars);
        Field(c.cars, SESSION_RACE);
        CommentaryMemory.CalloutCounter = 3000;
        Frames(50);
        // The other car (when there is one) wins while the watched car is still running.
        const int winner = c.cars - 1;
        MoveWatchedCarTo(c.cars);
        Frame();
        Cars[winner].Laps = static_cast<uint16_t>(GameVars.RaceLaps + 1);
        Frame();
        EXPECT_EQ(said.size(), c.phrases);
    }
}

TEST_F(CommentaryTriggersTest, TheNeighboursAreNamedAroundTheWatchedCar) {
    struct Case {
        int place;
        std::vector<Said> said;
    };
    const Case cases[] = {
        {7, {{0, Place(7), 180}, {0, Name(0), 180}, {101, Place(8), 180}, {101, Name(7), 180}}},
        {10,
         {{0, Place(9), 200},
          {0, Name(8), 200},
          {101, Place(10), 180},
          {101, Name(0), 180},
          {202, Place(11), 180},
          {202, Name(10), 180}}},
        {26, {{0, Place(25), 200}, {0, Name(24), 200}, {101, Place(26), 180}, {101, Name(0), 180}}},
        {6, {}},  // the running order covers it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.place);
        Field(26, SESSION_RACE);
        StartIn(c.place);
        CommentaryMemory.CalloutCounter = 1499;
        Frames(400);
        EXPECT_EQ(said, c.said);
    }
}

TEST_F(CommentaryTriggersTest, ARefusedCalloutIsTriedAgainWithoutRestartingItsDelay) {
    StartIn(10);
    CommentaryMemory.CalloutCounter = 1499;
    Frame();
    ASSERT_EQ(SaidAt(200), (std::vector<uint32_t>{Place(9), Name(8)}));
    Frames(100);  // the delay runs out
    ASSERT_EQ(CommentaryMemory.NeighbourDelay, 0);
    // Something more important is waiting: the call-out keeps its step.
    const uint32_t urgent = PhraseOf(PG_EVENT11, 0);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(SayPhrases(255, {urgent}), 1);
        Frame();
        EXPECT_EQ(CommentaryMemory.NeighbourState, 2);
        EXPECT_EQ(CommentaryMemory.NeighbourDelay, 0);
    }
    EXPECT_EQ(SaidAt(180), std::vector<uint32_t>{});
    Frame();
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said.back(), (Said{104, Name(0), 180}));
    EXPECT_EQ(CommentaryMemory.NeighbourState, 3);
}

TEST_F(CommentaryTriggersTest, GearsAreCalledOutInPracticeAndQualifyingButNeverInTheRace) {
    for (const int16_t session : {SESSION_PRACTICE, SESSION_QUALIFY, SESSION_RACE}) {
        SCOPED_TRACE(session);
        Field(26, session);
        CommentaryMemory.CalloutCounter = 3000;  // the running order's turn in a race
        Cars[0].GearChange = 1;                  // up to 2: opens the window
        Frame();
        Cars[0].GearChange = 2;  // up to 3
        Frame();
        Cars[0].GearChange = 0;
        Frames(40);               // the gap between two call-outs
        Cars[0].GearChange = -3;  // down to 2
        Frame();
        Cars[0].GearChange = 0;
        const std::vector<uint32_t> gears = SaidAt(48);
        if (session == SESSION_RACE) {
            EXPECT_TRUE(gears.empty());
            EXPECT_FALSE(SaidAt(200).empty()) << "the race has its running order";
            continue;
        }
        EXPECT_TRUE(SaidAt(200).empty() && SaidAt(180).empty()) << "no running order";
        ASSERT_EQ(gears.size(), 2u);
        const std::set<uint32_t> third = {PhraseOf(PG_GEARS_A, 2), PhraseOf(PG_GEARS_B, 2),
                                          PhraseOf(PG_GEARS_UP, 1)};
        const std::set<uint32_t> second = {PhraseOf(PG_GEARS_A, 1), PhraseOf(PG_GEARS_B, 1),
                                           PhraseOf(PG_GEARS_DOWN, 1)};
        EXPECT_EQ(third.count(gears[0]), 1u);
        EXPECT_EQ(second.count(gears[1]), 1u);
    }
}

TEST_F(CommentaryTriggersTest, TheGearWindowClosesForItsQuietTime) {
    Field(26, SESSION_PRACTICE);
    auto change = [&](int16_t value) {
        Cars[0].GearChange = value;
        Frame();
        Cars[0].GearChange = 0;
    };
    change(1);  // opens the window for 250 frames
    change(2);
    Frames(300);  // closed
    change(3);
    change(-4);
    EXPECT_EQ(SaidAt(48).size(), 1u) << "only the change inside the window";
    Frames(600);  // the quiet time runs out
    change(1);
    change(2);
    EXPECT_EQ(SaidAt(48).size(), 2u);
}

TEST_F(CommentaryTriggersTest, TheWatchedCarChangingMidSessionIsFollowedFromTheNextFrame) {
    StartIn(5);
    ASSERT_EQ(RaiseCommentaryEvent(3, 0, 0), 1);
    // The camera moves to car 11, in place 12, in a lap of its own.
    Cars[11].Laps = 4;
    Cars[11].LineTime = RaceClock - 300;
    GameVars.ViewedCar = 11;
    UpdateCommentaryTriggers();
    EXPECT_EQ(PendingEventCount, 0u) << "the old car's events are dropped";
    EXPECT_EQ(CommentaryEvents[3].Cooldown, 0);
    TimingLineTriggers();
    UpdateCommentary();
    Record();
    ++frame;
    Frames(100);
    EXPECT_TRUE(raised.empty()) << "its place, laps and line are taken as they stand";
    // From then on its own moves are commented.
    for (int c = 0; c < 26; ++c)
        if (CarAIs[c].Position == 10) CarAIs[c].Position = 12;
    CarAIs[11].Position = 10;
    Frame();
    EXPECT_EQ(raised, (std::vector<Raised>{{101, 20, 11, 0}}));
    Cars[11].Laps = 5;
    Frame();
    ASSERT_FALSE(raised.empty());
    EXPECT_EQ(raised.back(), (Raised{102, 16, 0, 0}));
}

TEST_F(CommentaryTriggersTest, PitStopsAreCommentedByStateForHumanCars) {
    struct Case {
        const char* what;
        uint8_t state;
        int16_t frontWing;
        int32_t tyres;
        int16_t rearWing;
        uint32_t took;
        bool computer;
        std::vector<std::pair<int, int>> events;  // event, mask
    };
    const Case cases[] = {
        {"a stop wanted", PIT_WANTED, 0, 0xC0000, 0, 0, false, {{31, 0}}},
        {"in the box", PIT_STANDING, 0, 0xC0000, 0, 0, false, {{32, 0}}},
        {"in the box with a broken wing", PIT_STANDING, 9000, 0xC0000, 0, 0, false, {{33, 0}}},
        {"in the box on worn tyres", PIT_STANDING, 0, 0x9FFF, 0, 0, false, {{33, 0}}},
        {"a front wing at 8,750", PIT_STANDING, 8750, 0xC0000, 0, 0, false, {{32, 0}}},
        {"a front wing past 8,750", PIT_STANDING, 8751, 0xC0000, 0, 0, false, {{33, 0}}},
        {"a rear wing at 3,500", PIT_STANDING, 0, 0xC0000, 3500, 0, false, {{32, 0}}},
        {"a rear wing past 3,500", PIT_STANDING, 0, 0xC0000, 3501, 0, false, {{33, 0}}},
        {"tyres at 0.625", PIT_STANDING, 0, 0xA000, 0, 0, false, {{32, 0}}},
        {"away after a quick stop", PIT_LEAVING, 0, 0xC0000, 0, 6000, false, {{34, 0}}},
        {"away after a stop of 8 s", PIT_LEAVING, 0, 0xC0000, 0, 8000, false, {{34, 0}}},
        {"away after a stop just past 8 s", PIT_LEAVING, 0, 0xC0000, 0, 8001, false, {{34, 5}}},
        {"away after a longer stop", PIT_LEAVING, 0, 0xC0000, 0, 9000, false, {{34, 5}}},
        {"away after a stop of 12 s", PIT_LEAVING, 0, 0xC0000, 0, 12000, false, {{34, 5}}},
        {"away after a stop just past 12 s", PIT_LEAVING, 0, 0xC0000, 0, 12001, false, {{35, 0}}},
        {"away after a slow stop", PIT_LEAVING, 0, 0xC0000, 0, 12500, false, {{35, 0}}},
        {"a computer car", PIT_WANTED, 0, 0xC0000, 0, 0, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Field(26, SESSION_RACE);
        LastPitState = 0;
        Cars[0].Controller = c.computer ? -1 : 0;
        Cars[0].FrontWingDamage = c.frontWing;
        Cars[0].RearWingDamage = c.rearWing;
        Cars[0].TyreCondition = c.tyres;
        PitStopTimes[0] = c.took;
        CarAIs[0].PitState = c.state;
        Frames(3);
        std::vector<std::pair<int, int>> got;
        for (const Raised& r : raised) got.emplace_back(r.event, r.mask);
        EXPECT_EQ(got, c.events);
    }
}

TEST_F(CommentaryTriggersTest, LineCrossingsCommentLapsGapsAndSplits) {
    // The watched car crosses a line: its line time, state and times as the lap lines leave them.
    // A lap time of 0: the crossing that begins the first lap.
    auto cross = [&](uint16_t state, uint32_t lapTime, uint32_t split) {
        Frames(40);  // the events' cool-downs run out between two lines
        RaceClock += 1000;
        Cars[0].LineTime = RaceClock;
        Cars[0].LapLineState = state;
        if (state == 1 && lapTime != 0) {
            Cars[0].LastLapTime = lapTime;
            Cars[0].PrevSplit1Time = 30000;
        }
        if (state == 2) Cars[0].Split1Time = split;
        if (state == 3) Cars[0].Split2Time = split;
        Frame();
    };
    auto events = [&] {
        std::vector<std::pair<int, int>> got;
        for (const Raised& r : raised) got.emplace_back(r.event, r.mask);
        Forget();
        return got;
    };
    using Events = std::vector<std::pair<int, int>>;

    // The race: the first crossing of the line, a car close ahead, the gap to it.
    Field(26, SESSION_RACE);
    StartIn(4);
    Cars[0].Laps = 1;
    cross(1, 0, 0);
    EXPECT_EQ(events(), (Events{{19, 0}}));
    Cars[0].AheadCar = 2;
    Cars[2].LapLineState = 2;
    Cars[2].LineTime = RaceClock + 1000 - 2000;  // the next crossing's time, less the gap
    cross(2, 0, 20000);
    EXPECT_EQ(events(), Events{}) << "the first gap to the car ahead is only measured";
    Cars[2].LapLineState = 3;
    Cars[2].LineTime = RaceClock + 1000 - 1200;
    cross(3, 0, 40000);
    EXPECT_EQ(events(), (Events{{29, 0}})) << "800 ms closer";
    Cars[2].LapLineState = 1;
    Cars[2].LineTime = RaceClock + 1000 - 60;
    Cars[0].Laps = 2;
    cross(1, 60000, 0);
    EXPECT_EQ(events(), (Events{{24, 0}, {29, 0}})) << "right behind it";

    // Practice: laps against the last one, splits against the session's best.
    Field(26, SESSION_PRACTICE);
    cross(1, 61000, 0);
    cross(1, 60800, 0);
    EXPECT_EQ(events(), (Events{{29, 10}}));
    cross(1, 61600, 0);
    EXPECT_EQ(events(), (Events{{28, 12}}));
    BestSplit1 = 20000;
    BestSplit2 = 40000;
    cross(2, 0, 19800);
    cross(3, 0, 40200);
    EXPECT_EQ(events(), (Events{{26, 3}, {27, 4}}));

    // Qualifying: a lap better than the best before it.
    Field(26, SESSION_QUALIFY);
    PrevBestLap = 60000;
    cross(1, 59000, 0);
    EXPECT_EQ(events(), (Events{{37, 13}}));
    BestSplit1 = 20000;
    cross(2, 0, 20500);
    EXPECT_EQ(events(), (Events{{26, 12}}));
}

TEST_F(CommentaryTriggersTest, OnlyAQualifyingLapFasterThanTheBestIsCalledAFastTime) {
    struct Case {
        const char* what;
        uint32_t lap;
        uint32_t prevSplit1;  // 0: no lap completed before this one
        bool fast;
    };
    const Case cases[] = {
        {"a lap better than the best", 59000, 30000, true},
        {"a lap as good as the best", 60000, 30000, false},
        {"a lap slower than the best", 61000, 30000, false},
        {"a quick first crossing that completes no lap", 59000, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Field(26, SESSION_QUALIFY);
        PrevBestLap = 60000;
        Frame();
        RaceClock += 1000;
        Cars[0].LineTime = RaceClock;
        Cars[0].LapLineState = 1;
        Cars[0].LastLapTime = c.lap;
        Cars[0].PrevSplit1Time = c.prevSplit1;
        Frame();
        const std::vector<int> got = Events();
        EXPECT_EQ(std::count(got.begin(), got.end(), 37), c.fast ? 1 : 0);
    }
}

TEST_F(CommentaryTriggersTest, ALineCrossedInTheFirstTwoSecondsOrAfterTheFinishIsNotCommented) {
    struct Case {
        uint32_t sinceStart;
        uint8_t raceOver;
        bool commented;
    };
    const Case cases[] = {{500, 0, false}, {2000, 0, false}, {2001, 0, true}, {6000, 1, false}};
    for (const Case c : cases) {
        SCOPED_TRACE(testing::Message() << c.sinceStart << " ms, race over " << int{c.raceOver});
        Field(26, SESSION_RACE);
        CommentaryRaceOver = c.raceOver;
        RaceClock = START + c.sinceStart;
        // The crossing that begins the first lap: event 19 once the triggers run.
        Cars[0].Laps = 1;
        Cars[0].LapLineState = 1;
        Cars[0].LineTime = RaceClock;
        Frame();
        const std::vector<int> got = Events();
        EXPECT_EQ(std::count(got.begin(), got.end(), 19), c.commented ? 1 : 0);
    }
    CommentaryRaceOver = 0;
}

TEST_F(CommentaryTriggersTest, AFastOrSlowTimeIsCalledOneTimeInFourAt192) {
    struct Case {
        const char* what;
        int16_t session;
        uint16_t state;
        uint32_t time;  // the split or the lap
    };
    const Case cases[] = {
        {"practice, a faster first split", SESSION_PRACTICE, 2, 19800},
        {"practice, a slower second split", SESSION_PRACTICE, 3, 40200},
        {"qualifying, a lap better than the best", SESSION_QUALIFY, 1, 59000},
        {"qualifying, a slower first split", SESSION_QUALIFY, 2, 20500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int called = 0;
        for (uint32_t seed = 1; seed <= 64; ++seed) {
            Field(26, c.session, seed);
            BestSplit1 = 20000;
            BestSplit2 = 40000;
            PrevBestLap = 60000;
            Frame();
            RaceClock += 1000;
            Cars[0].LineTime = RaceClock;
            Cars[0].LapLineState = c.state;
            Cars[0].PrevSplit1Time = 30000;  // a lap completed before
            if (c.state == 1) Cars[0].LastLapTime = c.time;
            if (c.state == 2) Cars[0].Split1Time = c.time;
            if (c.state == 3) Cars[0].Split2Time = c.time;
            Frame();
            const uint32_t fast = PhraseOf(PG_FAST_TIME, 0);
            for (const Said& s : said) {
                if (s.value != fast) continue;
                EXPECT_EQ(s.priority, 192);
                ++called;
            }
        }
        EXPECT_GT(called, 4) << "of 64";
        EXPECT_LT(called, 32) << "of 64";
    }
}

TEST_F(CommentaryTriggersTest, ThePodiumIsSpokenOnceAndTheRunningOrderStops) {
    StartIn(5);  // car 4 leads, car 1 is second and car 2 third
    for (const int car : {4, 1, 2}) {
        Cars[car].Laps = static_cast<uint16_t>(GameVars.RaceLaps + 1);
        Frames(2);
    }
    const int16_t winner = Cars[4].Driver;
    const std::vector<uint32_t> expected = {PhraseOf(PG_DRIVER_WINS, static_cast<uint32_t>(winner)),
                                            PhraseOf(PG_WINNER_TEAMS, DriverRoster[winner].Team),
                                            PhraseOf(PG_RUNNING_ORDER_C, 1),
                                            Name(1),
                                            PhraseOf(PG_RUNNING_ORDER_C, 2),
                                            Name(2)};
    EXPECT_EQ(SaidAt(255), expected);
    Forget();
    CommentaryMemory.CalloutCounter = 3000;
    CommentaryMemory.FrameCounter = 2550;
    Frames(300);
    EXPECT_TRUE(said.empty()) << "no running order and no fillers once the winner is announced";
}

TEST_F(CommentaryTriggersTest, InAThreeCarRaceTheSecondAndThirdAreSpokenAsTheyFinish) {
    Field(3, SESSION_RACE);  // the watched car 0 leads, car 1 is second and car 2 third
    for (const int car : {1, 2}) {
        Cars[car].Laps = static_cast<uint16_t>(GameVars.RaceLaps + 1);
        Frames(2);
    }
    const std::vector<uint32_t> expected = {PhraseOf(PG_RUNNING_ORDER_C, 1), Name(1),
                                            PhraseOf(PG_RUNNING_ORDER_C, 2), Name(2)};
    EXPECT_EQ(SaidAt(255), expected);
}

TEST_F(CommentaryTriggersTest, TheWinnerIsAnnouncedOnlyOnceTheLeaderHasFinished) {
    StartIn(5);                                               // car 4 leads
    Cars[4].Laps = static_cast<uint16_t>(GameVars.RaceLaps);  // on its last lap
    Frames(3);
    EXPECT_TRUE(SaidAt(255).empty());
    EXPECT_EQ(CommentaryMemory.WinnerSaid, 0);
    Cars[4].Laps = static_cast<uint16_t>(GameVars.RaceLaps + 1);
    Frame();
    EXPECT_EQ(CommentaryMemory.WinnerSaid, 1);
    EXPECT_FALSE(SaidAt(255).empty());
}

TEST_F(CommentaryTriggersTest, FillersFollowTheExcitement) {
    struct Case {
        int16_t excitement;
        uint32_t from, count;  // of the remark list
    };
    // Excited above 96, calm above -96, dull from -96 down.
    for (const Case c : {Case{200, 0, 8}, Case{97, 0, 8}, Case{96, 5, 4}, Case{0, 5, 4},
                         Case{-95, 5, 4}, Case{-96, 8, 4}, Case{-200, 8, 4}}) {
        SCOPED_TRACE(c.excitement);
        std::set<uint32_t> heard;
        for (uint32_t seed = 1; seed <= 12; ++seed) {
            Field(2, SESSION_QUALIFY, seed);
            Excitement = c.excitement;
            CommentaryMemory.FrameCounter = 2550;
            Frame();
            ASSERT_EQ(SaidAt(6).size(), 1u);
            heard.insert(SaidAt(6)[0]);
        }
        for (const uint32_t value : heard) {
            const uint32_t* at = std::find(RemarkList, RemarkList + 12, value);
            ASSERT_NE(at, RemarkList + 12);
            const auto k = static_cast<uint32_t>(at - RemarkList);
            // The race lists repeat some remarks: any place of the value will do.
            bool inRange = false;
            for (uint32_t i = c.from; i < c.from + c.count; ++i) inRange |= RemarkList[i] == value;
            EXPECT_TRUE(inRange) << k;
        }
    }
    Field(2, SESSION_QUALIFY);
    Cars[0].InPitLane = 1;
    CommentaryMemory.FrameCounter = 2550;
    Frame();
    EXPECT_TRUE(said.empty()) << "quiet in the pit lane";
}

TEST_F(CommentaryTriggersTest, SlidesAndStandingStillAreNoticed) {
    struct Case {
        const char* what;
        int16_t skid;
        uint16_t cooldown, surfaces;
        uint16_t arcadeAid;
        int32_t speed;
        std::vector<std::pair<int, int>> events;
    };
    const Case cases[] = {
        {"sliding", 300, 0, 0, 0, 200, {{38, 0}}},
        {"back on the track soon after the slide was spoken", 0, 200, 0, 0, 200, {{4, 0}}},
        {"still on the gravel", 0, 200, 0x2000, 0, 200, {}},
        {"a slide long ago", 0, 40, 0, 0, 200, {}},
        {"179 frames after the slide was spoken", 0, 61, 0, 0, 200, {{4, 0}}},
        {"180 frames after the slide was spoken", 0, 60, 0, 0, 200, {}},
        {"with the arcade steering aid", 300, 0, 0, 1, 200, {}},
        {"standing still", 0, 0, 0, 0, 0, {{30, 12}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Field(26, SESSION_RACE);
        GameVars.ArcadeMode = c.arcadeAid;
        GameVars.Steering[0] = c.arcadeAid;
        ArcadeTimer = 1000;
        Cars[0].Body.Skid = c.skid;
        Cars[0].Body.WheelSurfaces = c.surfaces;
        Cars[0].Body.Speed = c.speed;
        CommentaryEvents[38].Cooldown = c.cooldown;
        Frame();
        std::vector<std::pair<int, int>> got;
        for (const Raised& r : raised) got.emplace_back(r.event, r.mask);
        EXPECT_EQ(got, c.events);
        if (c.skid == 0 && !c.arcadeAid) {
            EXPECT_EQ(CommentaryEvents[38].Cooldown, 0);
        }
    }
    ArcadeTimer = 0;
}

TEST_F(CommentaryTriggersTest, LineCrossingsAreCommentedPastTheirMargins) {
    // The watched car crosses a line at its next second; a lap time of 0 leaves the lap alone.
    auto cross = [&](uint16_t state, uint32_t lapTime, uint32_t split) {
        Frames(40);
        Forget();
        RaceClock += 1000;
        Cars[0].LineTime = RaceClock;
        Cars[0].LapLineState = state;
        if (state == 1 && lapTime != 0) {
            Cars[0].LastLapTime = lapTime;
            Cars[0].PrevSplit1Time = 30000;
        }
        if (state == 2) Cars[0].Split1Time = split;
        if (state == 3) Cars[0].Split2Time = split;
        Frame();
        std::vector<std::pair<int, int>> got;
        for (const Raised& r : raised) got.emplace_back(r.event, r.mask);
        return got;
    };
    using Events = std::vector<std::pair<int, int>>;
    struct LapCase {
        uint32_t lap;  // after a lap of 60,000
        Events events;
    };
    // Practice: faster by more than 100 ms, slower by more than 750 ms.
    for (const LapCase& c : {LapCase{59901, {}}, LapCase{59900, {}}, LapCase{59899, {{29, 10}}},
                             LapCase{60750, {}}, LapCase{60751, {{28, 12}}}}) {
        SCOPED_TRACE(c.lap);
        Field(26, SESSION_PRACTICE);
        cross(1, 60000, 0);
        EXPECT_EQ(cross(1, c.lap, 0), c.events);
    }
    struct SplitCase {
        uint16_t state;
        uint32_t split;  // against the best splits of 20,000 and 40,000
        Events events;
        int16_t excitement;
    };
    // Practice: a split faster or slower than the best by more than 100 ms.
    const SplitCase splits[] = {
        {2, 19899, {{26, 3}}, 64},   {2, 19900, {}, 0},         {2, 20100, {}, 0},
        {2, 20101, {{26, 12}}, -64}, {3, 39899, {{27, 3}}, 64}, {3, 40101, {{27, 4}}, -64},
    };
    for (const SplitCase& c : splits) {
        SCOPED_TRACE(testing::Message() << "line " << c.state << " at " << c.split);
        Field(26, SESSION_PRACTICE);
        BestSplit1 = 20000;
        BestSplit2 = 40000;
        Cars[0].PrevSplit1Time = 30000;  // a lap completed: the splits are compared
        Excitement = 0;
        EXPECT_EQ(cross(c.state, 0, c.split), c.events);
        EXPECT_EQ(Excitement, c.excitement);
    }
    // The race: right behind the car ahead at the lap line when less than 100 ms behind it.
    struct BehindCase {
        int32_t gap;
        bool event24;
    };
    for (const BehindCase c : {BehindCase{99, true}, BehindCase{100, false}, BehindCase{0, true},
                               BehindCase{-5, false}}) {
        SCOPED_TRACE(c.gap);
        Field(26, SESSION_RACE);
        StartIn(4);
        Cars[0].AheadCar = 2;
        Cars[2].LapLineState = 1;
        Cars[2].LineTime = RaceClock + 1000 - static_cast<uint32_t>(c.gap);
        const Events got = cross(1, 60000, 0);
        EXPECT_EQ(std::count(got.begin(), got.end(), std::pair<int, int>{24, 0}) == 1, c.event24);
    }
    // The race: the gap to the same car ahead against the last one, by more than 500 ms, only
    // when the car ahead last crossed the same line (the second split) as the watched car.
    struct GapCase {
        int32_t gap;  // after a gap of 2,000
        uint16_t aheadLine;
        Events events;
    };
    for (const GapCase& c :
         {GapCase{1500, 3, {}}, GapCase{1499, 3, {{29, 0}}}, GapCase{2500, 3, {}},
          GapCase{2501, 3, {{28, 0}}}, GapCase{1499, 2, {}}, GapCase{2501, 1, {}}}) {
        SCOPED_TRACE(testing::Message() << c.gap << " line " << c.aheadLine);
        Field(26, SESSION_RACE);
        StartIn(4);
        Cars[0].Laps = 3;
        Cars[0].AheadCar = 2;
        Cars[2].LapLineState = 2;
        Cars[2].LineTime = RaceClock + 1000 - 2000;  // the next crossing's time, less the gap
        cross(2, 0, 20000);
        Cars[2].LapLineState = c.aheadLine;
        Cars[2].LineTime = RaceClock + 1000 - static_cast<uint32_t>(c.gap);
        const Events got = cross(3, 0, 40000);
        EXPECT_EQ(got, c.events);
    }
}

// A new car ahead with somebody right behind: the place is commented. With nobody right behind,
// the gap is compared with the last one as for the same car ahead.
TEST_F(CommentaryTriggersTest, ANewCarAheadWithSomebodyRightBehindIsCommentedByThePlace) {
    struct Case {
        int placeAfter;  // from fifth
        bool somebodyBehind;
        uint32_t gapAfter;  // after a gap of 700
        std::vector<int> events;
    };
    const Case cases[] = {{4, true, 700, {29}},  {5, true, 700, {28}}, {6, true, 700, {28}},
                          {6, false, 199, {29}}, {4, false, 700, {}},  {4, false, 1201, {28}},
                          {4, false, 200, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.placeAfter << " " << c.somebodyBehind << " " << c.gapAfter);
        Field(26, SESSION_RACE);
        StartIn(5);
        Cars[0].Laps = 3;
        // A first gap measured to car 3, at the second split.
        Cars[0].AheadCar = 3;
        Cars[3].LapLineState = 2;
        Frames(40);
        RaceClock += 1000;
        Cars[3].LineTime = RaceClock - 700;
        Cars[0].LineTime = RaceClock;
        Cars[0].LapLineState = 2;
        Frame();
        // At the next line another car is ahead, and car 9 may be right behind.
        MoveWatchedCarTo(c.placeAfter);
        Frames(100);  // the place comment is over
        Forget();
        Cars[0].AheadCar = 2;
        Cars[2].LapLineState = 3;
        if (c.somebodyBehind) Cars[9].AheadCar = 0;
        RaceClock += 1000;
        Cars[2].LineTime = RaceClock - c.gapAfter;
        Cars[0].LineTime = RaceClock;
        Cars[0].LapLineState = 3;
        Frame();
        std::vector<int> events;
        for (const Raised& r : raised)
            if (r.event == 28 || r.event == 29) events.push_back(r.event);
        EXPECT_EQ(events, c.events);
    }
}

TEST_F(CommentaryTriggersTest, TheRemarksAreTheSessionsAndTheWeatherPairTheSkys) {
    struct Case {
        int16_t session;
        std::vector<int> remarks;  // by remark number
    };
    const Case cases[] = {
        {SESSION_RACE, {1, 2, 4, 8, 7, 12, 10, 11, 9, 5, 6, 3}},
        {SESSION_PRACTICE, {4, 1, 4, 8, 7, 12, 7, 12, 9, 5, 6, 3}},
        {SESSION_QUALIFY, {4, 1, 4, 8, 7, 12, 7, 12, 9, 5, 6, 3}},
    };
    const PhraseGroup groups[12] = {PG_REMARK1, PG_REMARK2,  PG_REMARK3,  PG_REMARK4,
                                    PG_REMARK5, PG_REMARK6,  PG_REMARK7,  PG_REMARK8,
                                    PG_REMARK9, PG_REMARK10, PG_REMARK11, PG_REMARK12};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.session);
        GameVars.Session = c.session;
        FillSessionEvents();
        for (size_t i = 0; i < 12; ++i)
            EXPECT_EQ(RemarkList[i], PhraseOf(groups[c.remarks[i] - 1], 0)) << i;
    }
    struct Sky {
        uint8_t weather;
        int32_t language;
        uint32_t first;
    };
    for (const Sky s : {Sky{0, 0, 0}, Sky{1, 0, 4}, Sky{0, 5, 0}, Sky{1, 5, 2}}) {
        SCOPED_TRACE(testing::Message() << "weather " << int{s.weather} << " language "
                                        << s.language);
        SetupPhraseGroups(CommentaryIndex, s.language);
        GameVars.Weather = s.weather;
        FillSessionEvents();
        EXPECT_EQ(WeatherPair[0], PhraseOf(PG_WEATHER_REMARKS, s.first));
        EXPECT_EQ(WeatherPair[1], PhraseOf(PG_WEATHER_REMARKS, s.first + 1));
    }
    SetupPhraseGroups(CommentaryIndex, 0);
    GameVars.Weather = 0;
}

TEST_F(CommentaryTriggersTest, AWeatherRemarkMayComeHalfwayBetweenTwoFillers) {
    const std::set<uint32_t> weather = {WeatherPair[0], WeatherPair[1]};
    for (const int at : {1275, 850, 1274}) {
        SCOPED_TRACE(at);
        Field(2, SESSION_QUALIFY);
        int heard = 0;
        for (int i = 0; i < 300; ++i) {
            CommentaryMemory.FrameCounter = static_cast<uint16_t>(at);
            Frame();
            for (const uint32_t value : SaidAt(6)) heard += weather.count(value) != 0 ? 1 : 0;
            Forget();
        }
        // One time in 32 at frame 1,275 of the 2,550.
        if (at == 1275) {
            EXPECT_GT(heard, 0);
            EXPECT_LT(heard, 40);
        } else {
            EXPECT_EQ(heard, 0);
        }
    }
    // Whatever is said there is one of the two remarks, and each of them comes in its turn.
    Field(2, SESSION_QUALIFY);
    std::set<uint32_t> spoken;
    int remarks = 0;
    for (int i = 0; i < 3000; ++i) {
        CommentaryMemory.FrameCounter = 1275;
        Frame();
        for (const uint32_t value : SaidAt(6)) {
            spoken.insert(value);
            ++remarks;
        }
        Forget();
    }
    EXPECT_GT(remarks, 40);
    EXPECT_EQ(spoken, weather);
}

TEST_F(CommentaryTriggersTest, APlaceCommentMovesTheExcitement) {
    struct Case {
        const char* what;
        int from, to;
        int event;
        int16_t excitement;  // after the comment, from 0
    };
    // The trigger's own step, and 64 more when the event raised has the exciting flag (0x20).
    const Case cases[] = {
        {"a place lost", 11, 12, 21, -128},
        {"a place gained", 12, 11, 20, 128},
        {"into the first six", 7, 6, 22, 256 + 64},
        {"into the lead", 2, 1, 23, 512 + 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Field(26, SESSION_RACE);
        StartIn(c.from);
        MoveWatchedCarTo(c.to);
        Excitement = 0;
        Frames(81);
        EXPECT_EQ(Events(), std::vector<int>{c.event});
        EXPECT_EQ(Excitement, c.excitement);
    }
}

TEST_F(CommentaryTriggersTest, TheStartIsCommentedTwentySecondsInWhenTheCommentatorIsExcited) {
    struct Case {
        uint32_t sinceStart;
        int16_t excitement;
        bool event18;
    };
    const Case cases[] = {
        {19999, 200, false}, {20000, 200, true},  {20100, 200, true},
        {20101, 200, false}, {20050, 128, false}, {20050, 129, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sinceStart << " ms, excitement " << c.excitement);
        Field(26, SESSION_RACE);
        RaceClock = START + c.sinceStart;
        Excitement = c.excitement;
        Frame();
        EXPECT_EQ(Events(), c.event18 ? std::vector<int>{18} : std::vector<int>{});
    }
}

TEST_F(CommentaryTriggersTest, TheLastCarCalmsAnExcitedCommentator) {
    struct Case {
        int place;
        int16_t before, after;
    };
    const Case cases[] = {{26, 97, 80}, {26, 96, 96}, {26, 500, 80}, {25, 500, 500}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "place " << c.place << ", excitement " << c.before);
        Field(26, SESSION_RACE);
        StartIn(c.place);
        Excitement = c.before;
        Frame();
        EXPECT_EQ(Excitement, c.after);
    }
}

TEST_F(CommentaryTriggersTest, AMoveIntoTheFirstSixEndsTheRunningOrderCallout) {
    struct Case {
        int from, to;
        bool goesOn;
    };
    // The running order is being read out (its second place is due): the watched car moving
    // into the first six makes it out of date.
    const Case cases[] = {{9, 7, true}, {8, 6, false}, {12, 11, true}, {4, 3, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " to " << c.to);
        Field(26, SESSION_RACE);
        StartIn(c.from);
        CommentaryMemory.CalloutCounter = 3000;
        while (CommentaryMemory.RunningOrderState != 2 && frame < 400) Frame();
        ASSERT_EQ(CommentaryMemory.RunningOrderState, 2);
        Forget();
        MoveWatchedCarTo(c.to);
        Frames(300);
        EXPECT_EQ(!SaidAt(180).empty(), c.goesOn);
    }
}

TEST_F(CommentaryTriggersTest, TheGearCalloutsKeepTheirWindowGapAndQuietTime) {
    Field(26, SESSION_PRACTICE);
    // Frame of the session, gear change value: +1 up to 2, +2 up to 3, -3 down to 2.
    const std::vector<std::pair<int, int16_t>> changes = {
        {0, 1},     // opens the window for 250 frames; nothing is said
        {1, 2},     // said
        {31, -3},   // inside the 30-frame gap after it
        {32, -3},   // said
        {250, 2},   // the window's last frame: said
        {251, -3},  // closed
        {850, 1},   // the quiet time of 600 frames has one frame left: nothing opens
        {851, 1},   // opens again, with the gap left from the last call-out: it counts down
                    // only while the window is open
        {881, 2},   // the gap's last frame
        {882, 2},   // said: third gear
        {890, -3},  // down to second inside the gap
        {920, 2},   // third again, the gear said last: nothing
        {925, -3},  // second: said
    };
    size_t next = 0;
    while (frame < 950) {
        const bool change = next < changes.size() && changes[next].first == frame;
        Cars[0].GearChange = change ? changes[next].second : 0;
        if (change) ++next;
        Frame();
    }
    std::vector<int> frames;
    for (const Said& s : said)
        if (s.priority == 48) frames.push_back(s.frame);
    EXPECT_EQ(frames, (std::vector<int>{1, 32, 250, 882, 925}));
}

// The default data set: what the race program and the call-outs speak is there in every language,
// each a phrase of its own that holds speech, and a call-out is heard through the sound output.
class DefaultCommentaryTest : public CommentaryTriggersTest,
                              public testing::WithParamInterface<int> {
protected:
    // The default data's sets of language 0 and of this one in place of the fixture's, the sound
    // started afresh and the commentary opened in the language.
    void OpenDefault(int language) {
        namespace fs = std::filesystem;
        const std::string digit = language == 0 ? "" : std::to_string(language);
        const fs::path ingame = fs::path(KESTREL_DEFAULT_DATA) / "INGAME";
        for (const std::string& set :
             std::vector<std::string>{"CACHE", "COMMENT", "CACHE" + digit, "COMMENT" + digit})
            for (const char* extension : {".PTH", ".DAT"})
                fs::copy_file(ingame / (set + extension), fs::path(dir.path()) / (set + extension),
                              fs::copy_options::overwrite_existing);
        ASSERT_EQ(Start(), 1) << boxes;
        ResetCommentary();
        ASSERT_NE(OpenCommentary("CACHE", "COMMENT"), nullptr);
        SetupPhraseGroups(CommentaryIndex, language);
        SetupCommentaryDecoder();
    }
};

TEST_P(DefaultCommentaryTest, TheOpeningTheStartAndTheCalloutsHaveSpokenPhrases) {
    const int language = GetParam();
    const std::string digit = language == 0 ? "" : std::to_string(language);
    ASSERT_NO_FATAL_FAILURE(OpenDefault(language));
    struct Use {
        PhraseGroup group;
        uint32_t entries;
        bool distinct;  // a phrase of its own for every entry
    };
    const Use uses[] = {
        {PG_ROUND_NAMES, 17, true},
        {PG_CIRCUIT_INTRO_A, 17, true},
        {PG_CIRCUIT_INTRO_B, 17, true},
        {PG_CIRCUIT_INTRO_C, 17, true},
        {PG_START_CALL_A, 4, false},
        {PG_START_CALL_B, 4, false},
        {PG_POSITION_NAMES, 26, true},
        {PG_DRIVER_NAMES, 35, true},
        {PG_DRIVER_WINS, 35, true},
        {PG_WINNER_TEAMS, 13, true},
        {PG_RUNNING_ORDER_INTRO, 1, true},
        {PG_RUNNING_ORDER_B, 6, true},
        {PG_RUNNING_ORDER_C, 6, true},
        {PG_RUNNING_ORDER_D, 6, true},
        {PG_GEARS_A, 7, true},
        {PG_GEARS_B, 7, true},
        {PG_GEARS_UP, 6, true},
        {PG_GEARS_DOWN, 6, true},
        {PG_FAST_TIME, 1, true},
    };
    const std::string sets[] = {"COMMENT" + digit, "CACHE" + digit};
    for (const Use& use : uses) {
        std::set<std::string> files;
        for (uint32_t k = 0; k < use.entries; ++k) {
            SCOPED_TRACE(testing::Message() << "group " << int{use.group} << " entry " << k);
            const char* name = PhraseName(PhraseOf(use.group, k));
            ASSERT_NE(name, nullptr);
            files.insert(name);
            const uint8_t* image = nullptr;
            for (const std::string& set : sets)
                if (image == nullptr) image = LoadResource(set.c_str(), name, RES_SCRATCH);
            ASSERT_NE(image, nullptr) << name;
            // A fifth of a second of speech at least: 32 samples in every 18 bytes at 11,025 Hz.
            ASSERT_GT(ResSize, 44u);
            EXPECT_GE((ResSize - 44u) / 18u * 32u, 11025u / 5u) << name;
        }
        if (use.distinct) {
            EXPECT_EQ(files.size(), use.entries) << "group " << int{use.group};
        }
    }
}

// KESTREL_COMMENTARY_WAV_DIR=DIR keeps what was heard as DIR/neighbours-language<n>.wav.
TEST_P(DefaultCommentaryTest, TheNeighbourCalloutIsHeard) {
    const int language = GetParam();
    ASSERT_NO_FATAL_FAILURE(OpenDefault(language));
    Field(26, SESSION_RACE);
    GameVars.Language = static_cast<uint8_t>(language);
    StartIn(10);
    CommentaryMemory.CalloutCounter = 1499;
    ClearPhraseQueue();
    PhraseQueue.Busy.store(0);
    CommentaryVoice.Playing = 0;
    host::CaptureSoundToMemory(true);
    // Game frames of 25 ms: the call-out's three steps are 100 frames apart.
    uint32_t speaking = 0;
    for (int step = 0; step < 500; ++step) {
        UpdateCommentaryTriggers();
        TimingLineTriggers();
        UpdateCommentary();
        ServiceCommentary();
        if (CommentaryVoice.Playing) ++speaking;
        host::headless::AdvanceSound(551);
        ScanBufferEnds();
        CommentaryTick();
    }
    const host::CapturedSound sound = host::CapturedSoundCopy();
    host::CaptureSoundToMemory(false);
    EXPECT_EQ(CommentaryMemory.NeighbourState, 0) << "all three steps were spoken";
    // Three places and three names: two and a half seconds of speech or more.
    EXPECT_GT(speaking, 100u);
    ASSERT_FALSE(sound.samples.empty());
    double energy = 0.0;
    for (const int16_t v : sound.samples) energy += static_cast<double>(v) * v;
    EXPECT_GT(std::sqrt(energy / static_cast<double>(sound.samples.size())), 100.0);
    if (const char* folder = std::getenv("KESTREL_COMMENTARY_WAV_DIR")) {
        const host::WaveFormat format{1, 2, sound.rate, sound.rate * 4, 4, 16, 0};
        const auto wav =
            host::EncodeWav(format, reinterpret_cast<const uint8_t*>(sound.samples.data()),
                            static_cast<uint32_t>(sound.samples.size() * 2));
        const std::string path =
            std::string(folder) + "/neighbours-language" + std::to_string(language) + ".wav";
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(wav.data()),
                   static_cast<std::streamsize>(wav.size()));
        std::printf("%s: %.2f s of speech in %.2f s\n", path.c_str(), speaking * 0.025,
                    static_cast<double>(sound.samples.size()) / 2.0 / sound.rate);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryLanguage, DefaultCommentaryTest, testing::Range(0, 6));

}  // namespace
