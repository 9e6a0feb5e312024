// The hiscore program's set-up and end: the music's fade after the screen has gone black, and a
// sequence kind with no entry screen.
#include "frontend/hiscore/hiscore_program.h"

#include <gtest/gtest.h>

#include <vector>

#include "frontend/engine/front_end_sound.h"
#include "frontend/hiscore/hiscore_tables.h"
#include "platform/game_record.h"
#include "tests/support/two_d.h"

namespace {

std::vector<int32_t> Volumes;
int Stops = 0;
int Starts = 0;

class HiscoreProgramTest : public testing_support::TwoDTest {
protected:
    void SetUp() override {
        StartTwoD(8192);
        FrontEndSound = SilentFrontEndSound();
        FrontEndSound.SetCDVolume = [](int32_t v) { Volumes.push_back(v); };
        FrontEndSound.StopCDAudio = [] { ++Stops; };
        FrontEndSound.StartSound = [](const char*, const char*, int32_t, int32_t) {
            ++Starts;
            return 0;
        };
        Volumes.clear();
        Stops = Starts = 0;
        record = GameRecord{};
        record.MusicVolume = 80;
        Record = &record;
    }
    void TearDown() override {
        FrontEndSound = SilentFrontEndSound();
        Record = nullptr;
        StopTwoD();
    }
    GameRecord record{};
};

TEST_F(HiscoreProgramTest, AKindWithNoEntryScreenEndsAtOnceAndTheMusicFadesInStepsOfFour) {
    record.SequenceKind = SEQUENCE_CREDITS;
    EXPECT_EQ(RunHiscores(), 0u);
    EXPECT_EQ(Starts, 1);
    ASSERT_EQ(Volumes.size(), 52u);
    EXPECT_EQ(Volumes.front(), 204);
    for (size_t i = 1; i + 1 < Volumes.size(); ++i) EXPECT_EQ(Volumes[i], Volumes[i - 1] - 4);
    EXPECT_EQ(Volumes[Volumes.size() - 2], 4);
    // Stopped, then the volume setting is put back.
    EXPECT_EQ(Stops, 1);
    EXPECT_EQ(Volumes.back(), 204);
    EXPECT_EQ(HiscoreState, nullptr);
}

TEST_F(HiscoreProgramTest, TheConfirmationSoundsVoiceSeventeenAtItsPan) {
    static int voice = -1, left = -1, right = -1, played = -1;
    FrontEndSound.SetVoicePan = [](int32_t v, int32_t l, int32_t r) {
        voice = v;
        left = l;
        right = r;
    };
    FrontEndSound.PlayVoiceOnce = [](int32_t v) { played = v; };
    PlayConfirmSound(15);
    EXPECT_EQ(voice, 17);
    EXPECT_EQ(left, 15);
    EXPECT_EQ(right, 15);
    EXPECT_EQ(played, 17);
}

}  // namespace
