// The crash sound: the race's pitch, the volume stepping towards the level of the other car's
// distance from the camera, one one-shot per crash, and silence with the sound off.
#include "sound/crash_sound.h"

#include <gtest/gtest.h>

#include "race/scene_camera.h"
#include "race/car.h"
#include "race/car_contact.h"
#include "sound/mixer.h"
#include "sound/sound_driver.h"
#include "sound/voices.h"
#include "tests/support/sound_bank_fixture.h"

namespace {

using testing_support::BankSample;

constexpr uint32_t CRASH_FRAMES = 1500;

// Places a car (car 1 unless told) `distance` x 128 units from the eye across the ground, at
// any height.
void CarAt(int32_t distance, int32_t car = 1) {
    Cars[car] = Car{};
    Cars[car].Body.Position = {SceneCamera.T.x + distance * 128, SceneCamera.T.y, 4000};
}

// The one-shots of the crash sample now in the mixer.
int32_t CrashChannels() {
    int32_t found = 0;
    for (const MixChannelEntry& entry : MixChannels) {
        if (entry.record != nullptr && entry.record->length == CRASH_FRAMES) ++found;
    }
    return found;
}

class CrashSound : public testing_support::SoundBankTest {
protected:
    void SetUp() override {
        SoundBankTest::SetUp();
        SceneCamera = FixedMatrix{};
        SceneCamera.T = {5000, -7000, 100};
    }
    void TearDown() override {
        SceneCamera = FixedMatrix{};
        CrashSoundHook = nullptr;
        SoundBankTest::TearDown();
    }
};

TEST_F(CrashSound, TheDistanceIsAlongTheGroundInUnitsOf128) {
    SceneCamera.T = {0, 0, 0};
    EXPECT_EQ(ListenerDistance({3 * 128, 4 * 128, 99999}), 5);
    EXPECT_EQ(ListenerDistance({-3 * 128, -4 * 128, 0}), 5);
    EXPECT_EQ(ListenerDistance({127, 127, 0}), 0);
}

TEST_F(CrashSound, TheVolumeStepsTowardsTheLevelOfTheDistance) {
    WriteBank({BankSample("CRASH", CRASH_FRAMES), BankSample("OTHER", 700)});
    ASSERT_EQ(Start(), 1) << boxes;
    InstallCrashSound();
    struct Case {
        const char* what;
        uint8_t before;
        int32_t distance;
        uint8_t after;
    };
    const Case cases[] = {
        {"beyond the range: down a step", 100, 1025, 92},
        {"beyond the range: down to nothing", 6, 2000, 0},
        {"a far car, quieter than the voice", 200, 900, 192},  // level 124
        {"a near car, louder than the voice", 100, 800, 108},  // level 224
        {"within a step of the level", 120, 900, 124},
        {"a step above the level: the level", 132, 900, 124},
        {"more than a step above: down a step", 133, 900, 125},
        {"a step below the level: the level", 116, 900, 124},
        {"more than a step below: up a step", 115, 900, 123},
        {"at the end of the range: the level 0", 8, 1024, 0},
        {"beyond the range: from a step up to nothing", 8, 1025, 0},
        {"beyond the range: from just over a step", 9, 1025, 1},
        {"the level past the voice's range keeps it", 250, 0, 250},
    };
    for (const Case& c : cases) {
        Voices[CRASH_VOICE].Volume = c.before;
        CarAt(c.distance);
        const int32_t before = CrashChannels();
        CrashSoundHook(1, 300);
        EXPECT_EQ(Voices[CRASH_VOICE].Volume, c.after) << c.what;
        EXPECT_EQ(Voices[CRASH_VOICE].Pitch, 300) << c.what;
        EXPECT_EQ(CrashChannels(), before + 1) << c.what;
        EXPECT_EQ(Voices[1].Volume, 255) << "only the crash voice changes";
    }
}

TEST_F(CrashSound, NothingPlaysWithTheSoundOffOrForACarOutOfRange) {
    WriteBank({BankSample("CRASH", CRASH_FRAMES)});
    ASSERT_EQ(Start(), 1) << boxes;
    CarAt(10);
    PlayCrashSound(MAX_CARS, 300);
    PlayCrashSound(-1, 300);
    EXPECT_EQ(CrashChannels(), 0);
    EXPECT_EQ(Voices[CRASH_VOICE].Pitch, 256);
    // The first and the last car of the field are heard.
    for (const int32_t car : {0, MAX_CARS - 1}) {
        CarAt(10, car);
        const int32_t before = CrashChannels();
        PlayCrashSound(car, 300);
        EXPECT_EQ(CrashChannels(), before + 1) << "car " << car;
    }
    StopSound();
    ASSERT_EQ(SoundOn.load(), 0);
    PlayCrashSound(1, 300);  // no bank, no driver: nothing to touch
    EXPECT_EQ(CrashChannels(), 0);
}

}  // namespace
