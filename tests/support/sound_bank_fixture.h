// The voice layer's fixture: the sound fixture with a data root of its own, where a test writes
// the sound banks it loads, and the message boxes shown.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/sound_fixture.h"
#include "tests/support/support.h"
#include "tools/sound_bank_writer.h"

namespace testing_support {

constexpr const char* TEST_SOUND_SET = "TESTSND";
constexpr const char* TEST_SOUND_BANK = "TESTBANK";

class SoundBankTest : public SoundTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Writes the set TEST_SOUND_SET holding these entries (usually SoundBankEntries).
    void WriteSet(const std::vector<tools::ResourceEntry>& entries);
    // Writes the bank TEST_SOUND_BANK of these samples into TEST_SOUND_SET.
    void WriteBank(const std::vector<tools::SoundBankSample>& samples);
    // StartSound on that bank (stereo, 22,050 Hz); the boxes it showed go to `boxes`.
    int32_t Start(int32_t speakerMode = 2);
    // Describes the next device: the per-sample back end for every sample.
    static void UseEmulatedDevice();
    // The bank voices whose sample plays now, in voice order.
    static std::vector<int32_t> Sounding();
    // Stops every sample's buffers and every buffer voice in use.
    static void Silence();

    TempDir dir;
    std::string boxes;
};

// n samples of a tone; distinct lengths tell the samples apart.
tools::SoundBankSample BankSample(const std::string& name, uint32_t frames, uint8_t voiceCount = 1,
                                  uint8_t priority = 0);

}  // namespace testing_support
