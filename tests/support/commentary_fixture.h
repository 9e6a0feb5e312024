// The commentary's fixture: the voice layer's fixture with a bank on the per-sample back end, the
// texture work memory for the phrase cache, and the commentary's two sets written from an index
// of 675 phrase names (each entry P<n>, spoken by one short phrase unless a test gives it its
// own file).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/sound_bank_fixture.h"

namespace testing_support {

class CommentaryFixture : public SoundBankTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Writes the sets (the driver and team forms in COMMENT, the rest in CACHE), starts the sound
    // afresh and opens the commentary: the index, or nullptr.
    const uint8_t* Open(const std::vector<uint8_t>* index = nullptr);
    // The voice and the queue kept busy, so that SayPhrases only queues.
    static void Hold();
    // A two-car race with the commentary on, past the start, and the event handler fresh with
    // its random numbers seeded.
    static void StartEventRace(uint32_t seed);

    std::vector<std::string> names;              // by entry
    std::vector<tools::ResourceEntry> phrases;   // files of their own; phrases[0] is everyone else's
    std::vector<uint8_t> texture;
};

// A voice-like test sound of `samples` samples.
std::vector<int16_t> SpeechSound(size_t samples);

}  // namespace testing_support
