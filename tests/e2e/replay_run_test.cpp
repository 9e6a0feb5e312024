// A race and its replay, the whole program on the headless host with the fast clock and the
// default data: the quick race from the home screen driven with the accelerator held, the player
// retiring after a while, then the race played back as the end-of-race menu's REPLAY RACE starts
// it (exit code 3 into the race program). The playback shows the cars where they were: at the
// same steps the cars stand where they stood in the race, and with the in-car camera chosen (the
// End key) the replayed frames look like the race's. KESTREL_REPLAY_PNG_DIR=DIR keeps a few
// frames of both as DIR/race_<step>.png and DIR/replay_<step>.png.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "frontend/engine/front_end.h"
#include "game/race/game_vars.h"
#include "game/race/race_program.h"
#include "host/display.h"
#include "host/headless/display_controls.h"
#include "host/headless/headless.h"
#include "platform/frame_pacing.h"
#include "platform/game_record.h"
#include "platform/replay.h"
#include "race/car.h"
#include "race/car_placement.h"
#include "race/race_clock.h"
#include "race/race_step.h"
#include "tests/support/game_run.h"
#include "tests/support/support.h"

namespace {

// The player retires this long after the start.
constexpr uint32_t DRIVE_MS = 6000;
// Frames of the race kept to compare: one in this many steps.
constexpr uint32_t KEEP_EVERY = 8;
// Frames written to the PNG folder, from each run.
constexpr int PNG_FRAMES = 4;

struct Places {
    LongVector car[MAX_CARS];
};

struct ReplaySeen : testing_support::QuickRaceWalk {
    bool accelerator = false;
    bool retired = false;
    bool replayChosen = false;
    int raceFrames = 0;
    int replayFrames = 0;
    int cameraKeyFrames = 0;  // frames the End key has been held in the playback
    uint16_t replayCamera = 0xFFFF;
    int sessionEnds = 0;
    std::vector<uint16_t> exitsSeen;            // the exit code after each session's end
    std::map<uint64_t, uint32_t> stepOfFrame;   // the step each frame was drawn at
    std::map<uint64_t, uint32_t> clockOfFrame;  // the race clock each frame was drawn at
    // Each steady frame of the playback: the race clock it was drawn at, and how much of the
    // REPLAY sign's red stands in the screen's top left corner.
    std::vector<std::pair<uint32_t, int>> signFrames;
    std::map<uint32_t, Places> racePlaces, replayPlaces;
    std::map<uint32_t, std::vector<uint16_t>> raceFrames_, replayFrames_;
    int playerCar = -1;
    std::string pngDir;
    int pngRace = 0, pngReplay = 0;
};
ReplaySeen* Seen = nullptr;

Places PlacesNow() {
    Places p{};
    for (int i = 0; i < MAX_CARS; ++i) p.car[i] = Cars[i].Body.Position;
    return p;
}

void KeepPng(const host::DisplayFrame& frame, const char* what, uint32_t step, int& written) {
    ReplaySeen& s = *Seen;
    if (s.pngDir.empty() || written >= PNG_FRAMES || step % (KEEP_EVERY * 16) != 0) return;
    ++written;
    host::WriteFramePng(frame, s.pngDir + "/" + what + "_" + std::to_string(step) + ".png");
}

// Once per presented frame of a session's frame loop. The newest frame shown was drawn one pass
// before the one now being executed, whose step is the present one.
void SessionFrame() {
    ReplaySeen& s = *Seen;
    const host::DisplayFrame* frame = host::RecentFrame();
    s.stepOfFrame[host::PresentedFrameCount() + 1] = ReplayFrame;
    s.clockOfFrame[host::PresentedFrameCount() + 1] = RaceClock;
    if (frame == nullptr || GameVars.Session != SESSION_RACE) return;
    const bool playback = ReplayMode.load() == REPLAY_PLAYBACK;
    const auto drawn = s.stepOfFrame.find(frame->number);
    const bool live =
        GameVars.RaceExit == RACE_EXIT_NONE && drawn != s.stepOfFrame.end() && drawn->second != 0;
    if (!playback) {
        ++s.raceFrames;
        if (!s.accelerator) {
            host::headless::SimulateKey("A", true);
            s.accelerator = true;
        }
        if (PlayerCars[0] != nullptr) s.playerCar = static_cast<int>(PlayerCars[0] - Cars);
        if (GameVars.RaceExit == RACE_EXIT_NONE) s.racePlaces[ReplayFrame] = PlacesNow();
        if (live && drawn->second % KEEP_EVERY == 0) {
            s.raceFrames_[drawn->second] = frame->pixels;
            KeepPng(*frame, "race", drawn->second, s.pngRace);
        }
        if (!s.retired && StartMoment != 0 && RaceClock > StartMoment + DRIVE_MS) {
            // The pause menu's retire item: the race is over for the player.
            GameVars.RaceExit = RACE_EXIT_RACE_OVER;
            FadeOut(16);
            s.retired = true;
            host::headless::SimulateKey("A", false);
        }
        return;
    }
    ++s.replayFrames;
    // The player looks at the replay from the car, as the race was seen: End switches the
    // trackside view to the car's.
    if (s.cameraKeyFrames < 6) {
        host::headless::SimulateKey("End", s.cameraKeyFrames < 3);
        ++s.cameraKeyFrames;
    }
    s.replayCamera = GameVars.CameraMode;
    const auto clock = s.clockOfFrame.find(frame->number);
    if (live && FadeSpeed == 0 && clock != s.clockOfFrame.end()) {
        int red = 0;
        for (uint32_t y = 12; y < 32; ++y)
            for (uint32_t x = 12; x < 30; ++x) {
                const uint32_t c = frame->Rgb(x, y);
                const uint32_t r = c >> 16 & 255, g = c >> 8 & 255, b = c & 255;
                red += r > 80 && r > 2 * g && r > 2 * b ? 1 : 0;
            }
        s.signFrames.emplace_back(clock->second, red);
    }
    if (GameVars.RaceExit == RACE_EXIT_NONE) s.replayPlaces[ReplayFrame] = PlacesNow();
    if (live && GameVars.CameraMode == CAMERA_CAR && s.raceFrames_.count(drawn->second) != 0) {
        s.replayFrames_[drawn->second] = frame->pixels;
        KeepPng(*frame, "replay", drawn->second, s.pngReplay);
    }
}

// After each session's end: the first (the race) is followed by its replay, as the end-of-race
// menu's REPLAY RACE chooses; the replay's end goes back to the menus.
void SessionEnded() {
    ReplaySeen& s = *Seen;
    ++s.sessionEnds;
    s.exitsSeen.push_back(GameVars.RaceExit);
    if (!s.replayChosen && s.retired) {
        s.replayChosen = true;
        GameVars.RaceExit = RACE_EXIT_REPLAY;
    }
}

void MenuFrame() {
    ReplaySeen& s = *Seen;
    s.WalkToQuickRace(s.raceFrames > 0);
}

// The share of pixels whose 5-bit channels all lie within 2 of the other frame's.
double AlikeShare(const std::vector<uint16_t>& a, const std::vector<uint16_t>& b) {
    if (a.size() != b.size() || a.empty()) return 0.0;
    size_t alike = 0;
    for (size_t k = 0; k < a.size(); ++k) {
        bool near = true;
        for (int shift : {0, 5, 10}) {
            const int ca = (a[k] >> shift) & 31, cb = (b[k] >> shift) & 31;
            near = near && std::abs(ca - cb) <= 2;
        }
        alike += near ? 1 : 0;
    }
    return static_cast<double>(alike) / static_cast<double>(a.size());
}

int64_t Distance(const LongVector& a, const LongVector& b) {
    const int64_t dx = int64_t{a.x} - b.x, dz = int64_t{a.y} - b.y;
    int64_t d = 0;
    while (d * d < dx * dx + dz * dz) ++d;
    return d;
}

class ReplayRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::GameStart start;
        start.debug = &debug;
        ASSERT_TRUE(testing_support::StartGame(start));
        const char* dir = std::getenv("KESTREL_REPLAY_PNG_DIR");
        seen.pngDir = dir != nullptr ? dir : "";
        Seen = &seen;
        FrontEndFrameObserver = MenuFrame;
        SessionEndObserver = SessionEnded;
        testing_support::ObserveRaceFrames(SessionFrame);
    }
    void TearDown() override {
        testing_support::StopGame();
        Seen = nullptr;
    }
    std::vector<std::string> debug;
    ReplaySeen seen;
};

TEST_F(ReplayRunTest, TheReplayShowsTheCarsWhereTheyWereInTheRace) {
    const std::string boxes =
        testing_support::BoxesShownBy([] { EXPECT_EQ(testing_support::RunGame(), 0); });
    // The menus and the race run without sound here: nothing reports a commentary not loaded.
    EXPECT_EQ(boxes, "");

    ASSERT_TRUE(seen.retired) << "the race was not driven";
    ASSERT_TRUE(seen.replayChosen);
    EXPECT_TRUE(seen.backInMenus);
    // The race's pads were recorded whole into the controller replay's buffer.
    EXPECT_EQ(std::count(debug.begin(), debug.end(), "Replay buffer is full!"), 0);
    ASSERT_GT(seen.replayFrames, 20);
    // The race, then the playback, which ends by itself (exit 12 into the session end).
    ASSERT_EQ(seen.sessionEnds, 2);
    EXPECT_EQ(+GameVars.LastRaceExit, RACE_EXIT_REPLAY_END);
    EXPECT_EQ(seen.replayCamera, CAMERA_CAR);
    ASSERT_GE(seen.playerCar, 0);

    // At every step both runs show, every car stands where it stood: the player's car on its
    // own samples, the computer cars on their curves between theirs. A computer car is sampled
    // once in as many steps as there are cars: over the last of them, past its last sample, it
    // goes on along its last curve, and those steps are left out.
    int64_t playerWorst = 0, computerWorst = 0, playerTravel = 0;
    size_t steps = 0;
    const LongVector start = seen.racePlaces.begin()->second.car[seen.playerCar];
    const uint32_t lastStep = seen.replayPlaces.rbegin()->first;
    for (const auto& [step, replay] : seen.replayPlaces) {
        const auto race = seen.racePlaces.find(step);
        if (race == seen.racePlaces.end() || step + MAX_CARS > lastStep) continue;
        ++steps;
        for (int i = 0; i < MAX_CARS; ++i) {
            const int64_t d = Distance(race->second.car[i], replay.car[i]);
            int64_t& worst = i == seen.playerCar ? playerWorst : computerWorst;
            worst = std::max(worst, d);
        }
        playerTravel = std::max(playerTravel, Distance(start, replay.car[seen.playerCar]));
    }
    std::printf(
        "replay: %zu steps compared; player's car off by at most %lld, computer cars by "
        "at most %lld; the player's car travelled %lld\n",
        steps, static_cast<long long>(playerWorst), static_cast<long long>(computerWorst),
        static_cast<long long>(playerTravel));
    ASSERT_GT(steps, 100u);
    EXPECT_GT(playerTravel, 3000);  // the cars move in the replay as they did
    EXPECT_LE(playerWorst, 64);
    EXPECT_LE(computerWorst, 256);

    // The frames of the same steps look alike (the race's head-up display is not drawn in a
    // replay, which blinks its REPLAY sign instead).
    double least = 1.0, sum = 0.0;
    for (const auto& [step, pixels] : seen.replayFrames_) {
        const double share = AlikeShare(seen.raceFrames_.at(step), pixels);
        least = std::min(least, share);
        sum += share;
    }
    const size_t frames = seen.replayFrames_.size();
    std::printf("replay: %zu frames compared; alike pixels %.1f%% on average, %.1f%% at least\n",
                frames, frames ? 100.0 * sum / static_cast<double>(frames) : 0.0, 100.0 * least);
    ASSERT_GT(frames, 10u);
    EXPECT_GT(sum / static_cast<double>(frames), 0.85);
    EXPECT_GT(least, 0.6);

    // The REPLAY sign in the top left corner is on for the second half of every two seconds of
    // race time, and off for the first.
    int on = 0, off = 0;
    for (const auto& [clock, red] : seen.signFrames) {
        const uint32_t phase = clock % 2000;
        if (phase % 1000 < 50 || phase % 1000 > 950) continue;  // a frame either side of a change
        if (phase > 1000) {
            ++on;
            EXPECT_GT(red, 150) << "the sign at " << clock;
        } else {
            ++off;
            EXPECT_LT(red, 20) << "no sign at " << clock;
        }
    }
    EXPECT_GT(on, 5);
    EXPECT_GT(off, 5);
}

}  // namespace
