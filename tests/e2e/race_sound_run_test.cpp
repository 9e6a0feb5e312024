// The race heard, the whole program on the headless host with the fast clock and the default
// data: the quick race from the home screen, the player holding the accelerator from the first
// frame, the race's sound kept in memory from the race's first frame. With the effects only, the
// race clock's first second is silent, the grid and the start are heard, and the engine's note
// rises with its revs as the car drives away. With the commentary on, in English and in German,
// the commentator speaks at the start.
//
// KESTREL_RACE_SOUND_DIR=DIR keeps each run's sound as DIR/race_sound_<run>.wav and two of its
// frames (the grid, the drive) as DIR/race_sound_<run>_<what>.png.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "frontend/engine/front_end.h"
#include "game/race/game_vars.h"
#include "game/race/start_lights.h"
#include "host/display.h"
#include "host/headless/display_controls.h"
#include "host/headless/headless.h"
#include "host/headless/sound_controls.h"
#include "host/sound.h"
#include "platform/frame_pacing.h"
#include "platform/game_record.h"
#include "race/car.h"
#include "race/car_contact.h"
#include "race/car_placement.h"
#include "race/race_clock.h"
#include "sound/crash_sound.h"
#include "sound/voices.h"
#include "tests/support/game_run.h"

namespace {

constexpr double RATE = 22050.0;
constexpr uint32_t CRASH_HEARD_MS = 1500;  // the crash sound rings this long

// One race frame: the race clock, the sound played by then, the revs on the rev counter, and
// whether the engine was all the car made heard (all wheels on the track, touching nobody, no
// crash ringing).
struct Mark {
    uint32_t clock;
    uint64_t played;
    int32_t revs;
    bool engineOnly;
};

struct SoundRun : testing_support::QuickRaceWalk {
    std::string name;
    uint8_t audioMode = RACE_AUDIO_OFF;
    uint8_t inCar = 100, ambient = 100;  // the record's volumes for the race
    uint32_t driveMs = 6000;             // the player retires this long after the start
    // Seen.
    bool accelerator = false, retired = false;
    int raceFrames = 0, framesRetired = 0;
    bool capturing = false, gridKept = false;
    uint64_t playedAtCapture = 0;
    std::vector<Mark> marks;
    uint32_t start = 0;  // StartMoment
    uint32_t lastCrash = 0;
    bool speechAtStart = false;
    int language = -1;
    std::string dir;
};
SoundRun* Current = nullptr;

// The crash of two cars, heard as the race plays it, and when.
void HeardCrash(int32_t car, int32_t pitch) {
    if (Current != nullptr) Current->lastCrash = RaceClock;
    PlayCrashSound(car, pitch);
}

void Keep(const host::DisplayFrame& frame, const std::string& what) {
    if (Current->dir.empty()) return;
    host::WriteFramePng(frame, Current->dir + "/race_sound_" + Current->name + "_" + what + ".png");
}

void RaceFrame() {
    SoundRun& r = *Current;
    const host::DisplayFrame* frame = host::RecentFrame();
    if (frame == nullptr) return;
    ++r.raceFrames;
    if (!r.accelerator) {
        host::headless::SimulateKey("A", true);
        r.accelerator = true;
    }
    if (PlayerCars[0] == nullptr || GameVars.Session != SESSION_RACE) return;
    if (!r.capturing) {
        host::CaptureSoundToMemory(true);
        r.playedAtCapture = host::SoundFramesPlayed();
        r.capturing = true;
        r.language = GameVars.Language;
    }
    if (RaceClock >= 2000 && !r.gridKept) {
        Keep(*frame, "grid");
        r.gridKept = true;
    }
    const CarBody& body = PlayerCars[0]->Body;
    r.marks.push_back({RaceClock, host::SoundFramesPlayed() - r.playedAtCapture,
                       static_cast<int32_t>(GameVars.EngineRevs),
                       body.WheelSurfaces == 0 && (body.ContactFlags & 4) == 0 &&
                           (r.lastCrash == 0 || RaceClock > r.lastCrash + CRASH_HEARD_MS)});
    if (StartMoment == 0) return;
    r.start = StartMoment;
    if (RaceClock < StartMoment + 3000 && CommentaryVoice.Playing) r.speechAtStart = true;
    // A race that will not end closes the window.
    if (r.retired && ++r.framesRetired > 900) host::headless::SimulateClose();
    if (!r.retired && RaceClock > StartMoment + r.driveMs) {
        Keep(*frame, "driving");
        GameVars.RaceExit = RACE_EXIT_RACE_OVER;
        FadeOut(16);
        r.retired = true;
        host::headless::SimulateKey("A", false);
    }
}

void MenuFrame() {
    SoundRun& r = *Current;
    // The race's sound as this run wants it, set on the record as the sound screen would.
    if (r.WalkToQuickRace(r.raceFrames > 0) && Record != nullptr) {
        Record->CdMode = r.audioMode;
        Record->InCarVolume = r.inCar;
        Record->AmbientVolume = r.ambient;
        Record->CommentaryVolume = 100;
    }
}

// The capture of a run as mono samples.
std::vector<double> Mono(const host::CapturedSound& sound) {
    std::vector<double> out(sound.samples.size() / 2);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = 0.5 * (sound.samples[2 * i] + static_cast<double>(sound.samples[2 * i + 1]));
    return out;
}

double Rms(const std::vector<double>& s, size_t from, size_t to) {
    to = std::min(to, s.size());
    if (to <= from) return 0.0;
    double sum = 0.0;
    for (size_t i = from; i < to; ++i) sum += s[i] * s[i];
    return std::sqrt(sum / static_cast<double>(to - from));
}

// The capture frame that the race clock had reached at time t.
size_t FrameAt(const std::vector<Mark>& marks, uint32_t t) {
    for (const Mark& m : marks)
        if (m.clock >= t) return static_cast<size_t>(m.played);
    return marks.empty() ? 0 : static_cast<size_t>(marks.back().played);
}

// The power of a window (Hann) at every 5 Hz from lo to hi.
std::vector<double> Spectrum(const std::vector<double>& s, size_t from, size_t n, double lo,
                             double hi) {
    std::vector<double> power;
    for (double f = lo; f <= hi; f += 5.0) {
        const double w = 2.0 * std::numbers::pi * f / RATE;
        double re = 0.0, im = 0.0;
        for (size_t i = 0; i < n; ++i) {
            const double x = static_cast<double>(i);
            const double hann =
                0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * x / static_cast<double>(n));
            const double v = s[from + i] * hann;
            re += v * std::cos(w * x);
            im += v * std::sin(w * x);
        }
        power.push_back(re * re + im * im);
    }
    return power;
}

// The engine's note in a window: the power-weighted mean frequency of its partials between 60 and
// 1000 Hz (the tyres' squeal lies above). All the partials move with the engine's pitch.
double EngineNote(const std::vector<double>& s, size_t from, size_t n) {
    constexpr double LO = 60.0, HI = 1000.0;
    const std::vector<double> power = Spectrum(s, from, n, LO, HI);
    double sum = 0.0, weighted = 0.0;
    for (size_t k = 0; k < power.size(); ++k) {
        sum += power[k];
        weighted += power[k] * (LO + 5.0 * static_cast<double>(k));
    }
    return sum > 0.0 ? weighted / sum : 0.0;
}

double Correlation(const std::vector<double>& a, const std::vector<double>& b) {
    const double n = static_cast<double>(a.size());
    double ma = 0, mb = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        ma += a[i] / n;
        mb += b[i] / n;
    }
    double sab = 0, saa = 0, sbb = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        sab += (a[i] - ma) * (b[i] - mb);
        saa += (a[i] - ma) * (a[i] - ma);
        sbb += (b[i] - mb) * (b[i] - mb);
    }
    return saa > 0 && sbb > 0 ? sab / std::sqrt(saa * sbb) : 0.0;
}

class RaceSoundRunTest : public ::testing::Test {
protected:
    // Runs the quick race with the run's sound and returns what was captured from the race.
    host::CapturedSound Race(SoundRun& run, const char* language) {
        testing_support::GameStart start;
        start.language = language;
        EXPECT_TRUE(testing_support::StartGame(start));
        CrashSoundHook = HeardCrash;
        // What the last run's race left behind.
        PlayerCars[0] = PlayerCars[1] = nullptr;
        StartMoment = 0;
        RaceClock = 0;
        GameVars = GameVarsBlock{};
        const char* dir = std::getenv("KESTREL_RACE_SOUND_DIR");
        run.dir = dir != nullptr ? dir : "";
        Current = &run;
        FrontEndFrameObserver = MenuFrame;
        testing_support::ObserveRaceFrames(RaceFrame);
        EXPECT_EQ(testing_support::RunGame(), 0);
        host::CapturedSound sound = host::CapturedSoundCopy();
        testing_support::StopGame();
        Current = nullptr;
        if (!run.dir.empty()) {
            host::WaveFormat format = host::PcmFormat(sound.rate ? sound.rate : 22050, 2, 16);
            const auto bytes =
                host::EncodeWav(format, reinterpret_cast<const uint8_t*>(sound.samples.data()),
                                static_cast<uint32_t>(sound.samples.size() * 2));
            std::ofstream(run.dir + "/race_sound_" + run.name + ".wav", std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()),
                       static_cast<std::streamsize>(bytes.size()));
        }
        return sound;
    }
};

TEST_F(RaceSoundRunTest, TheStartIsHeardAfterASilentSecondAndTheEngineRisesWithItsRevs) {
    SoundRun run;
    run.name = "effects";
    // The crowd and the other cars' engines turned down: the player's engine alone.
    run.ambient = 0;
    const host::CapturedSound sound = Race(run, "ENG");
    ASSERT_TRUE(run.retired) << "the race did not start";
    ASSERT_GT(run.start, 1000u);
    EXPECT_TRUE(run.backInMenus);
    EXPECT_EQ(sound.rate, 22050u);
    const std::vector<double> s = Mono(sound);

    // The race clock's first second is silent; the start is loud.
    const size_t second = FrameAt(run.marks, 1000);
    const double silent = Rms(s, 0, second);
    const double start =
        Rms(s, FrameAt(run.marks, run.start), FrameAt(run.marks, run.start + 1000));
    std::printf("level: first second %.1f, first second of the start %.1f (RMS)\n", silent, start);
    EXPECT_LT(silent, 30.0);
    EXPECT_GT(start, 500.0);
    EXPECT_GT(start, 20 * silent);

    // The note of the engine against its revs, window by window through the drive. The output
    // plays what the mixer made up to two blocks before; a window across a change of gear (the
    // revs jump), or one where the tyres or the ground are heard too, tells nothing of the note.
    const size_t window = 2048;
    constexpr uint64_t OUTPUT_LAG = 1536;
    std::vector<double> revs, notes;
    uint64_t lastWindow = 0;
    for (const Mark& m : run.marks) {
        if (m.clock < run.start + 300 || m.clock > run.start + run.driveMs) continue;
        const uint64_t from = m.played + OUTPUT_LAG;
        if (from + window > s.size()) break;
        if (!revs.empty() && from < lastWindow + window) continue;
        // The revs of the steps this window plays.
        double sum = 0;
        int32_t low = INT32_MAX, high = 0, n = 0;
        bool clean = true;
        for (const Mark& o : run.marks) {
            if (o.played >= m.played && o.played < m.played + window) {
                sum += o.revs;
                low = std::min(low, o.revs);
                high = std::max(high, o.revs);
                ++n;
                clean = clean && o.engineOnly;
            }
        }
        if (n == 0 || !clean || (high - low) * 8 > high) continue;
        lastWindow = from;
        revs.push_back(sum / n);
        notes.push_back(EngineNote(s, static_cast<size_t>(from), window));
    }
    ASSERT_GE(revs.size(), 20u);
    const double r = Correlation(revs, notes);
    std::printf("engine: %zu windows, revs %.0f..%.0f, note %.0f..%.0f Hz, correlation %.2f\n",
                revs.size(), *std::min_element(revs.begin(), revs.end()),
                *std::max_element(revs.begin(), revs.end()),
                *std::min_element(notes.begin(), notes.end()),
                *std::max_element(notes.begin(), notes.end()), r);
    EXPECT_GT(r, 0.6) << "the engine's note follows its revs";
}

TEST_F(RaceSoundRunTest, WithTheCommentaryOnTheStartIsSpokenInEitherLanguage) {
    struct Case {
        const char* language;
        int number;
    };
    for (const Case c : {Case{"ENG", 0}, Case{"GER", 2}}) {
        SCOPED_TRACE(c.language);
        SoundRun run;
        run.name = std::string("commentary_") + c.language;
        run.audioMode = RACE_AUDIO_COMMENTARY;
        // Only the commentator: the car and the crowd turned down.
        run.inCar = 0;
        run.ambient = 0;
        run.driveMs = 3000;
        const host::CapturedSound sound = Race(run, c.language);
        ASSERT_TRUE(run.retired) << "the race did not start";
        EXPECT_EQ(run.language, c.number);
        EXPECT_TRUE(run.speechAtStart);
        const std::vector<double> s = Mono(sound);
        const double speech = Rms(s, 0, FrameAt(run.marks, run.start + 3000));
        std::printf("%s: the commentator at %.1f (RMS) to 3 s past the start\n", c.language,
                    speech);
        EXPECT_GT(speech, 300.0) << "the commentator is heard";
    }
}

}  // namespace
