// The sound driver: set-up on the described hardware and its failures, the sample loader's checks
// and results, upsampling, plays and their clamps, the volumes, and a captured mix of two tones.
#include "sound/sound_driver.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "host/clock.h"
#include "host/headless/sound_controls.h"
#include "host/headless/timer_controls.h"
#include "host/host.h"
#include "host/sound.h"
#include "host/timer.h"
#include "platform/memory_pool.h"
#include "sound/mix_loops.h"
#include "sound/mixer.h"
#include "tests/support/sound_fixture.h"
#include "tools/speech_encoder.h"
#include "tools/wave_writer.h"

namespace {

// Tear-down shuts the driver down before the base fixture's own tear-down runs. It also runs after
// tests that have already called ShutdownSoundDriver or whose set-up failed, so that call has to
// tolerate a driver that is not up. Clearing FailTimerStarts keeps an armed timer failure from
// reaching the next test.
class SoundDriverTest : public testing_support::SoundTest {
protected:
    void TearDown() override {
        ShutdownSoundDriver();
        host::FailTimerStarts(false);
        testing_support::SoundTest::TearDown();
    }
};

// Writes v little-endian, one byte at a time, so the offset needs no alignment: 801 (0x321)
// becomes 21 03 00 00. Indexing is unchecked, so at + 4 must not exceed the image's size; a case
// that shortens an image does so with that in mind.
void Put32(std::vector<uint8_t>& image, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) image[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// The reverse of Put32, building the value from the highest byte down. It takes a bare pointer
// because the images read with it are those LoadSample hands back, which are not vectors.
uint32_t Get32(const uint8_t* image, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | image[at + i];
    return v;
}

// Spoils one good image in many ways and checks the result, the caller's pointer and the pool
// after each load. The good image holds 400 samples of 16 bits, so 800 bytes of data after a
// 44-byte header, 844 bytes in all.
TEST_F(SoundDriverTest, LoadSampleChecksTheImage) {
    ASSERT_EQ(InitSoundDriver(0, SPEAKER_STEREO, 22050), 0);
    const std::vector<int16_t> samples = testing_support::Tone(400, 50, 8000);
    const std::vector<uint8_t> good = tools::WaveImage(samples);
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> spoil;
        // A negative value must match exactly. For 0 and above the loop asks just for a valid id,
        // so the 0 or 1 given here is not compared.
        int32_t result;
        // False where LoadSample is to replace the caller's pointer with that of the decoded copy.
        bool pointerKept;
    };
    // Offsets used by the cases: 4 RIFF size, 8 the WAVE tag, 12 the format chunk's tag, 16 its
    // size, 22 channels, 24 rate, 34 bits, 40 data size. A data size of 801 is one byte more than
    // the image has. 0xFFFFFFF0 tests for overflow: added to 44 in 32 bits it wraps to 28, which
    // would seem to fit.
    const Case cases[] = {
        {"a good image", [](std::vector<uint8_t>&) {}, 0, true},
        {"not WAVE", [](std::vector<uint8_t>& w) { w[8] = 'X'; }, -3, true},
        {"cut inside the header", [](std::vector<uint8_t>& w) { w.resize(30); }, -3, true},
        {"a format chunk past the image", [](std::vector<uint8_t>& w) { Put32(w, 16, 5000); }, -3,
         true},
        {"a format chunk too small", [](std::vector<uint8_t>& w) { Put32(w, 16, 8); }, -3, true},
        {"data past the image", [](std::vector<uint8_t>& w) { Put32(w, 40, 801); }, -3, true},
        {"data size near 4 GB", [](std::vector<uint8_t>& w) { Put32(w, 40, 0xFFFFFFF0u); }, -3,
         true},
        {"the header alone, announcing no samples",
         [](std::vector<uint8_t>& w) {
             // Cutting the samples off is not enough: the data size must drop to 0 as well, or the
             // header would announce 800 bytes that are not there and be refused with -3.
             w.resize(44);
             Put32(w, 40, 0);
         },
         0, true},
        {"stereo", [](std::vector<uint8_t>& w) { w[22] = 2; }, -4, true},
        {"8 bits", [](std::vector<uint8_t>& w) { w[34] = 8; }, -4, true},
        {"44,100 Hz", [](std::vector<uint8_t>& w) { Put32(w, 24, 44100); }, -4, true},
        {"compressed, RIFF size past the image",
         [](std::vector<uint8_t>& w) {
             // The tag "cmp " in place of "fmt " is what marks an image as compressed. The RIFF
             // size then matters: 900 reaches beyond the 844 bytes at hand.
             std::memcpy(w.data() + 12, "cmp ", 4);
             Put32(w, 4, 900);
         },
         -3, true},
        {"compressed, RIFF size inside the header",
         [](std::vector<uint8_t>& w) {
             std::memcpy(w.data() + 12, "cmp ", 4);
             // 40 is less than the 44-byte header, so subtracting the header from it without a
             // check would wrap to a huge length.
             Put32(w, 4, 40);
         },
         -3, true},
        {"compressed, more samples announced than the code can hold",
         [](std::vector<uint8_t>& w) {
             std::memcpy(w.data() + 12, "cmp ", 4);
             // The RIFF size leaves 100 bytes of code behind the header. The 401 samples announced
             // are one more than four for each of those bytes.
             Put32(w, 4, 44 + 100);
             Put32(w, 40, 401);
         },
         -3, true},
        {"compressed",
         [](std::vector<uint8_t>& w) {
             std::memcpy(w.data() + 12, "cmp ", 4);
             // The RIFF size here counts the whole image, header included, so it is 844 and not
             // the 836 that a count starting after the size field would give.
             Put32(w, 4, static_cast<uint32_t>(w.size()));
         },
         1, false},
        {"compressed, the header alone, announcing no samples",
         [](std::vector<uint8_t>& w) {
             w.resize(44);
             std::memcpy(w.data() + 12, "cmp ", 4);
             // The size is that of the shortened image; leaving a larger one would turn this into
             // the case of a RIFF size past the image.
             Put32(w, 4, 44);
             Put32(w, 40, 0);
         },
         0, false},
        // Refused for its format once decoded: the decoded copy goes back to the pool.
        {"compressed stereo",
         [](std::vector<uint8_t>& w) {
             std::memcpy(w.data() + 12, "cmp ", 4);
             // The tag and the size are made valid so that the channel count alone is at fault,
             // and the result is -4 rather than -3.
             Put32(w, 4, static_cast<uint32_t>(w.size()));
             w[22] = 2;
         },
         -4, true},
        {"compressed 8 bits",
         [](std::vector<uint8_t>& w) {
             std::memcpy(w.data() + 12, "cmp ", 4);
             Put32(w, 4, static_cast<uint32_t>(w.size()));
             w[34] = 8;
         },
         -4, true},
        {"compressed 44,100 Hz",
         [](std::vector<uint8_t>& w) {
             std::memcpy(w.data() + 12, "cmp ", 4);
             Put32(w, 4, static_cast<uint32_t>(w.size()));
             Put32(w, 24, 44100);
         },
         -4, true},
    };
    // Each case spoils a fresh copy of the good image. The pointer and the pool's top are noted
    // after the copy is spoiled, because a resize may move the vector's bytes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> image = good;
        c.spoil(image);
        uint8_t* pointer = image.data();
        uint8_t* const before = pointer;
        uint8_t* const poolTop = Pool.PoolTop;
        const int32_t id = LoadSample(&pointer, static_cast<uint32_t>(image.size()), nullptr, 0, 0);
        if (c.result >= 0) {
            EXPECT_GE(id, 0);
        } else {
            EXPECT_EQ(id, c.result);
            EXPECT_EQ(Pool.PoolTop, poolTop);  // a refused image takes nothing
        }
        EXPECT_EQ(pointer == before, c.pointerKept);
        // Unloading frees the slot, so the cases do not use up the mixer's slots between them.
        if (id >= 0) UnloadSample(id);
    }
    // A null image and a null pointer to the image both give -2, whatever the length says.
    uint8_t* none = nullptr;
    EXPECT_EQ(LoadSample(&none, 0, nullptr, 0, 0), -2);
    EXPECT_EQ(LoadSample(nullptr, 0, nullptr, 0, 0), -2);
    ShutdownSoundDriver();
    // With the driver shut down, even a good image gives -1. The cast merely fits the parameter's
    // type, as LoadSample takes a pointer it may replace.
    uint8_t* pointer = const_cast<uint8_t*>(good.data());
    EXPECT_EQ(LoadSample(&pointer, static_cast<uint32_t>(good.size()), nullptr, 0, 0), -1);
}

// Feeds cut images to LoadSample twice: as the sample itself, where they are refused, and as the
// second image of a good sample, where the sample must still load without them.
TEST_F(SoundDriverTest, ShortAndOddImagesAreRefusedWithoutReadingPastThem) {
    // Each image is a vector of exactly its length, so a read past its end is the sanitizer's.
    ASSERT_EQ(InitSoundDriver(0, SPEAKER_QSOUND, 22050), 0);
    const std::vector<uint8_t> good = tools::WaveImage(testing_support::Tone(400, 50, 8000));
    tools::WaveImageOptions wide;
    // Two more format bytes push the data chunk back by two, so its size field ends at byte 46
    // instead of 44. A length of 45 therefore cuts this header short, though it would hold the
    // whole of the usual one.
    wide.formatChunkBytes = 18;
    const std::vector<uint8_t> good18 =
        tools::WaveImage(testing_support::Tone(400, 50, 8000), wide);
    std::vector<uint8_t> compressed = good;
    std::memcpy(compressed.data() + 12, "cmp ", 4);
    Put32(compressed, 4, static_cast<uint32_t>(compressed.size()));
    struct Case {
        const char* what;
        const std::vector<uint8_t>* from;
        // Bytes kept from the front. The lengths fall in or next to fields: 19 cuts the format
        // size at 16 to 19, 23 the channel count at 22 and 23, 27 the rate at 24 to 27, and 43 the
        // data size at 40 to 43. At 44 the header is whole but still announces 800 bytes that are
        // missing.
        size_t length;
    };
    const Case cases[] = {
        {"the tags alone", &good, 12},
        {"up to the format size", &good, 19},
        {"the format size and no more", &good, 20},
        {"23 bytes", &good, 23},
        {"one short of the format fields' end", &good, 27},
        {"the format fields, no data chunk", &good, 36},
        {"one short of the data size's end", &good, 43},
        {"the header without its samples", &good, 44},
        {"an 18-byte format chunk, one short of its header", &good18, 45},
        {"compressed, 23 bytes", &compressed, 23},
        {"compressed, one short of the header", &compressed, 43},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The copy is built at its cut length rather than shrunk to it, since a shrunk vector
        // could keep spare memory behind its end and hide a read past it.
        std::vector<uint8_t> image(c.from->begin(),
                                   c.from->begin() + static_cast<std::ptrdiff_t>(c.length));
        uint8_t* pointer = image.data();
        uint8_t* const poolTop = Pool.PoolTop;
        EXPECT_EQ(LoadSample(&pointer, static_cast<uint32_t>(image.size()), nullptr, 0, 0), -3);
        EXPECT_EQ(pointer, image.data());
        EXPECT_EQ(Pool.PoolTop, poolTop);
        // The same image as the second one of a good sample is no image.
        std::vector<uint8_t> sample = good;
        uint8_t* first = sample.data();
        // The cut image now goes in as the second one, and its faults must cost the sample nothing
        // but that image.
        const int32_t id = LoadSample(&first, static_cast<uint32_t>(sample.size()), image.data(),
                                      static_cast<uint32_t>(image.size()), 0);
        // Asserted rather than expected, because the id indexes MixSlots on the next line.
        ASSERT_GE(id, 0);
        EXPECT_EQ(MixSlots[id].flags & SLOT_HAS_IMAGE, 0);
        UnloadSample(id);
    }
}

// The second image is never converted: it has to match the loaded sample in format and in length,
// or the slot goes without SLOT_HAS_IMAGE. No mismatch makes the load itself fail.
TEST_F(SoundDriverTest, ASecondImageIsUsedOnlyWhenItFitsTheSample) {
    ASSERT_EQ(InitSoundDriver(0, SPEAKER_QSOUND, 22050), 0);
    const std::vector<int16_t> tone = testing_support::Tone(400, 50, 8000);
    const std::vector<uint8_t> good = tools::WaveImage(tone);
    tools::WaveImageOptions stereo;
    stereo.channels = 2;  // the same 800 bytes of data as 200 frames
    tools::WaveImageOptions narrow;
    // The 8-bit case uses 800 samples, so its data is 800 bytes like the sample's and the width
    // alone is wrong.
    narrow.bits = 8;
    tools::WaveImageOptions halfRate;
    // As the sample itself an 11,025 Hz image would be upsampled; as the second image it is passed
    // over.
    halfRate.rate = 11025;
    std::vector<uint8_t> notWave = good;
    // This changes the last letter of WAVE, where the loader's test changes the first, so between
    // them both ends of the tag are compared.
    notWave[11] = 'X';
    std::vector<uint8_t> compressed = good;
    std::memcpy(compressed.data() + 12, "cmp ", 4);
    // A valid RIFF size makes this an image LoadSample would decode if it were the sample. As a
    // second image it is left unused all the same.
    Put32(compressed, 4, static_cast<uint32_t>(compressed.size()));
    struct Case {
        const char* what;
        std::vector<uint8_t> image;
        bool used;
    };
    const Case cases[] = {
        {"mono, 16 bits, 22,050 Hz, the sample's size", good, true},
        {"not WAVE", notWave, false},
        {"stereo", tools::WaveImage(tone, stereo), false},
        {"8 bits, the sample's size",
         tools::WaveImage(testing_support::Tone(800, 50, 8000), narrow), false},
        {"11,025 Hz", tools::WaveImage(tone, halfRate), false},
        {"one sample short", tools::WaveImage(testing_support::Tone(399, 50, 8000)), false},
        {"one sample long", tools::WaveImage(testing_support::Tone(401, 50, 8000)), false},
        {"compressed", compressed, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> sample = good;
        std::vector<uint8_t> second = c.image;
        uint8_t* pointer = sample.data();
        const int32_t id = LoadSample(&pointer, static_cast<uint32_t>(sample.size()), second.data(),
                                      static_cast<uint32_t>(second.size()), 0);
        ASSERT_GE(id, 0) << "the sample loads, with its second image or without it";
        EXPECT_EQ((MixSlots[id].flags & SLOT_HAS_IMAGE) != 0, c.used);
        UnloadSample(id);
    }
}

// LOAD_PREFER_BUFFER is a wish: it needs a free hardware buffer and room for the data, and
// otherwise the sample falls back to the mixer without an error. LOAD_FORCE_BUFFER skips that test
// and wins when both flags are given.
TEST_F(SoundDriverTest, TheLoadFlagsChooseTheBackEnd) {
    struct Case {
        const char* what;
        uint32_t flags;
        uint32_t hardwareBuffers, hardwareMemory;
        bool buffer;
        bool capsUnreadable = false;  // reading the capabilities again fails at the load
    };
    // The sample's data is 800 bytes.
    const Case cases[] = {
        {"no flag", 0, 4, 100000, false},
        {"preferred, a free hardware buffer and room", LOAD_PREFER_BUFFER, 1, 800, true},
        {"preferred, no free hardware buffer", LOAD_PREFER_BUFFER, 0, 100000, false},
        {"preferred, one byte short of room", LOAD_PREFER_BUFFER, 1, 799, false},
        {"preferred, room, but the capabilities cannot be read", LOAD_PREFER_BUFFER, 4, 100000,
         false, true},
        {"forced", LOAD_FORCE_BUFFER, 0, 0, true},
        {"forced and preferred", LOAD_FORCE_BUFFER | LOAD_PREFER_BUFFER, 0, 0, true},
    };
    const std::vector<uint8_t> wave = tools::WaveImage(testing_support::Tone(400, 50, 8000));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host::SoundDeviceDesc device = host::DefaultSoundDevice();
        device.hardwareStaticBuffers = c.hardwareBuffers;
        device.hardwareMemory = c.hardwareMemory;
        // The device is described before set-up, as InitSoundDriver reads its capabilities.
        host::SetSoundDevice(device);
        ASSERT_EQ(InitSoundDriver(0, SPEAKER_STEREO, 22050), 0);
        // Armed after set-up has succeeded: the same failure armed earlier would make
        // InitSoundDriver itself return 1, and the load would not be reached.
        if (c.capsUnreadable)
            host::FailSoundCall(host::SoundCall::DeviceGetCaps, host::SOUND_ERR_FAILED);
        std::vector<uint8_t> image = wave;
        uint8_t* pointer = image.data();
        const int32_t id =
            LoadSample(&pointer, static_cast<uint32_t>(image.size()), nullptr, 0, c.flags);
        ASSERT_GE(id, 0);
        // The id tells which back end took the sample: HARDWARE_SOUND_BIT is set for the buffer
        // back end and clear for the mixer.
        EXPECT_EQ((id & HARDWARE_SOUND_BIT) != 0, c.buffer);
        // The driver goes down with the sample still loaded, and the next case sets it up again on
        // its own device.
        ShutdownSoundDriver();
    }
}

// Each source sample becomes two: the midpoint between the previous sample and this one, then the
// sample itself, with 0 standing before the first. So 100, 200 gives (0+100)/2 = 50, 100,
// (100+200)/2 = 150, 200.
TEST_F(SoundDriverTest, HalfRateSamplesAreUpsampled) {
    ASSERT_EQ(InitSoundDriver(0, SPEAKER_STEREO, 22050), 0);
    tools::WaveImageOptions options;
    options.rate = 11025;
    std::vector<uint8_t> wave = tools::WaveImage({100, 200}, options);
    uint8_t* image = wave.data();
    const int32_t id = LoadSample(&image, static_cast<uint32_t>(wave.size()), nullptr, 0, 0);
    ASSERT_EQ(id, 0);
    ASSERT_NE(image, wave.data());  // the 22,050 Hz image in the pool
    EXPECT_EQ(Get32(image, 24), 22050u);
    // The header must be rewritten to match: 22,050 samples of 2 bytes make 44,100 bytes a second,
    // and the 4 samples make 8 bytes of data.
    EXPECT_EQ(Get32(image, 28), 44100u);
    EXPECT_EQ(Get32(image, 40), 8u);
    EXPECT_EQ(Get32(image, 4), 44u + 8);  // the whole image's length
    const int16_t expected[] = {50, 100, 150, 200};
    for (int i = 0; i < 4; ++i) {
        int16_t s = 0;
        // Copied out bytewise, since the image is a byte buffer and need not be aligned for 16-bit
        // reads.
        std::memcpy(&s, image + 44 + 2 * i, 2);
        EXPECT_EQ(s, expected[i]) << i;
        // The slot holds the companded codes of the upsampled samples, not of the two that came
        // in.
        EXPECT_EQ(MixSlots[id].data[i], CompandSample(expected[i]));
    }
    EXPECT_EQ(MixSlots[id].length, 4u);
    // Division toward zero: -3 after 0 gives -1.
    wave = tools::WaveImage({-3}, options);
    image = wave.data();
    // The first sample is still loaded, so this one is asked for a valid id rather than for 0.
    // Halving -3 by an arithmetic shift would give -2, which is what the check on the first output
    // sample rules out.
    ASSERT_GE(LoadSample(&image, static_cast<uint32_t>(wave.size()), nullptr, 0, 0), 0);
    int16_t first = 0;
    std::memcpy(&first, image + 44, 2);
    EXPECT_EQ(first, -1);
}

// Fills a back end, then tries one sample too many. The half-rate and compressed images need a
// copy in the pool and the plain one does not, so the pool is checked with and without something
// to give back.
TEST_F(SoundDriverTest, ASampleRefusedForWantOfASlotGivesItsPoolCopyBack) {
    ASSERT_EQ(InitSoundDriver(0, SPEAKER_STEREO, 22050), 0);
    const std::vector<uint8_t> plain = tools::WaveImage(testing_support::Tone(64, 16, 4000));
    tools::WaveImageOptions half;
    half.rate = 11025;
    const std::vector<uint8_t> halfRate =
        tools::WaveImage(testing_support::Tone(64, 16, 4000), half);
    std::vector<uint8_t> compressed = plain;
    std::memcpy(compressed.data() + 12, "cmp ", 4);
    Put32(compressed, 4, static_cast<uint32_t>(compressed.size()));
    struct Case {
        const char* what;
        uint32_t flags;
        // The two back ends report a lack of slots differently. The buffer back end's -3 is also
        // the code for a malformed image, so -3 alone does not tell the two apart.
        int32_t refusal;
    };
    // Every slot of the back end taken: the mixer's 128, or the buffer back end's 128.
    const Case cases[] = {{"the mixer", 0, -5}, {"the buffer back end", LOAD_FORCE_BUFFER, -3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int32_t> ids;
        // The same count serves both back ends, which have 128 slots each.
        for (uint32_t i = 0; i < MIX_SLOT_COUNT; ++i) {
            std::vector<uint8_t> image = plain;
            uint8_t* pointer = image.data();
            const int32_t id =
                LoadSample(&pointer, static_cast<uint32_t>(image.size()), nullptr, 0, c.flags);
            ASSERT_GE(id, 0) << i;
            ids.push_back(id);
        }
        for (const std::vector<uint8_t>* wave :
             std::vector<const std::vector<uint8_t>*>{&halfRate, &compressed, &plain}) {
            std::vector<uint8_t> image = *wave;
            uint8_t* pointer = image.data();
            // Noted after the slots are filled, so the comparison covers the refused load alone.
            uint8_t* const poolTop = Pool.PoolTop;
            EXPECT_EQ(
                LoadSample(&pointer, static_cast<uint32_t>(image.size()), nullptr, 0, c.flags),
                c.refusal);
            EXPECT_EQ(Pool.PoolTop, poolTop) << "the upsampled or decoded copy is given back";
            EXPECT_EQ(pointer, image.data()) << "the caller keeps its own image";
        }
        // Emptied so that every id is shown to unload with 0, on either back end.
        for (const int32_t id : ids) EXPECT_EQ(UnloadSample(id), 0);
    }
}

TEST_F(SoundDriverTest, ASampleRefusedForWantOfPoolRoomGivesItsCopiesBack) {
    ASSERT_EQ(InitSoundDriver(0, SPEAKER_STEREO, 22050), 0);
    // A compressed half-rate sample is decoded into the pool and then upsampled into the pool:
    // with room for the decoded copy but not for the upsampled one, the decoded copy goes back.
    const std::vector<uint8_t> wave =
        tools::CompressedWave(testing_support::Tone(256, 16, 4000), 11025);
    // The size of the upsampled image: a 44-byte header and two 2-byte samples for each of the
    // 256, 1068 bytes. The loop's upper limit of 2392 bytes is more than two such images, so the
    // sweep ends where both copies fit.
    const uint32_t upsampledBytes = 44 + 4 * 256;
    uint8_t* const start = Pool.PoolTop;
    const uint32_t free = PoolBytesFree();
    int refusals = 0, loads = 0;
    for (uint32_t room = 64; room <= 2 * upsampledBytes + 256; room += 4) {
        SCOPED_TRACE(testing::Message() << room << " bytes free");
        // Takes all but room bytes from the pool. The check after it makes sure that exactly this
        // much is left, or the sweep would step over other sizes than the trace reports.
        AllocMemory(free - room);
        ASSERT_EQ(PoolBytesFree(), room);
        std::vector<uint8_t> image = wave;
        uint8_t* pointer = image.data();
        uint8_t* const mark = Pool.PoolTop;
        const int32_t id = LoadSample(&pointer, static_cast<uint32_t>(image.size()), nullptr, 0, 0);
        if (id < 0) {
            ++refusals;
            // The code is -6 whichever of the two copies did not fit.
            EXPECT_EQ(id, -6);
            EXPECT_EQ(Pool.PoolTop, mark) << "every copy is given back";
            EXPECT_EQ(pointer, image.data()) << "the caller keeps its own image";
        } else {
            ++loads;
            EXPECT_EQ(UnloadSample(id), 0);
        }
        // Winding the pool back to where it began drops the filler and whatever the load left, so
        // every size starts from the same state.
        SetMemoryTop(start);
    }
    // Both outcomes must have occurred. Without these checks the loop would also pass if the sizes
    // never reached the point where loads begin to succeed.
    EXPECT_GT(refusals, 0);
    EXPECT_GT(loads, 0);
}

// The device can overrule what is asked: without stereo the mode falls to SPEAKER_MONO whatever
// was wanted, and an 8-bit device gets 8 bits. An emulated device turns the mixer off and adds
// EMULATED_DRIVER_BIT to SpeakerMode, so a comparison with a plain mode fails there.
TEST_F(SoundDriverTest, TheOutputFormatFollowsTheDeviceAndTheSpeakerMode) {
    struct Case {
        const char* what;
        host::SoundDeviceDesc device;
        int32_t mode, rate;
        uint16_t channels, bits;
        uint32_t sampleRate;
        uint8_t speakerMode;
        bool mixer;
    };
    host::SoundDeviceDesc plain = host::DefaultSoundDevice();
    host::SoundDeviceDesc monoOnly = plain;
    monoOnly.stereo = false;
    host::SoundDeviceDesc narrow = plain;
    narrow.sixteenBit = false;
    host::SoundDeviceDesc emulated = plain;
    emulated.emulated = true;
    const Case cases[] = {
        {"stereo", plain, SPEAKER_STEREO, 22050, 2, 16, 22050, SPEAKER_STEREO, true},
        {"mono asked", plain, SPEAKER_MONO, 22050, 1, 16, 22050, SPEAKER_MONO, true},
        {"no stereo buffer", monoOnly, SPEAKER_QSOUND, 22050, 1, 16, 22050, SPEAKER_MONO, true},
        {"8-bit device", narrow, SPEAKER_SURROUND, 11025, 2, 8, 11025, SPEAKER_SURROUND, true},
        // Rate 0 is refused: the device keeps its own 22,050 Hz 8-bit stereo.
        {"44,100 Hz", plain, SPEAKER_STEREO, 44100, 2, 8, 22050, SPEAKER_STEREO, true},
        {"emulated", emulated, SPEAKER_STEREO, 22050, 2, 16, 22050,
         SPEAKER_STEREO | EMULATED_DRIVER_BIT, false},
        {"emulated mono", emulated, SPEAKER_MONO, 22050, 1, 16, 22050,
         SPEAKER_MONO | EMULATED_DRIVER_BIT, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host::SetSoundDevice(c.device);
        ASSERT_EQ(InitSoundDriver(0, c.mode, c.rate), 0);
        EXPECT_EQ(PrimaryFormat.channels, c.channels);
        EXPECT_EQ(PrimaryFormat.bitsPerSample, c.bits);
        EXPECT_EQ(PrimaryFormat.sampleRate, c.sampleRate);
        EXPECT_EQ(SpeakerMode, c.speakerMode);
        EXPECT_EQ(MixerOn.load() != 0, c.mixer);
        // With the mixer off the limit stays 0, while StartReverb still returns 0 in both cases.
        EXPECT_EQ(SetMixVoiceLimit(8), c.mixer ? 8 : 0);
        EXPECT_EQ(StartReverb(3, 0), 0);
        if (c.mixer) {
            // A block is 1024 frames in any format: 4096 bytes for 16-bit stereo, 2048 for 16-bit
            // mono or 8-bit stereo.
            EXPECT_EQ(MixBlockBytes, 1024u * c.channels * c.bits / 8);
        }
        // An emulated driver sends every sample to the per-sample back end.
        std::vector<uint8_t> wave = tools::WaveImage(testing_support::Tone(100, 10, 1000));
        uint8_t* image = wave.data();
        EXPECT_EQ(LoadSample(&image, static_cast<uint32_t>(wave.size()), nullptr, 0, 0),
                  c.mixer ? 0 : HARDWARE_SOUND_BIT);
        ShutdownSoundDriver();
    }
    // Modes 0 and 6 lie outside the accepted speaker modes and are turned down with 1, the same
    // result as a failed set-up.
    EXPECT_EQ(InitSoundDriver(0, 6, 22050), 1);
    EXPECT_EQ(InitSoundDriver(0, 0, 22050), 1);
}

// Makes one step of the set-up fail at a time. Whichever it is, InitSoundDriver returns 1, leaves
// no device object and both flags at 0, and the calls that follow must cope with that.
TEST_F(SoundDriverTest, AFailedSetUpLeavesTheGameSilent) {
    struct Case {
        const char* what;
        std::function<void()> arm;
    };
    const Case cases[] = {
        {"no device",
         [] {
             host::SoundDeviceDesc none = host::DefaultSoundDevice();
             none.present = false;
             host::SetSoundDevice(none);
         }},
        {"cooperative level",
         [] { host::FailSoundCall(host::SoundCall::SetCooperativeLevel, host::SOUND_ERR_FAILED); }},
        {"capabilities",
         [] { host::FailSoundCall(host::SoundCall::DeviceGetCaps, host::SOUND_ERR_FAILED); }},
        {"primary buffer",
         [] { host::FailSoundCall(host::SoundCall::CreateBuffer, host::SOUND_ERR_FAILED); }},
        {"format read back",
         [] { host::FailSoundCall(host::SoundCall::GetFormat, host::SOUND_ERR_FAILED); }},
        {"stream buffer (a format it cannot play)",
         [] {
             // The forced format has a rate of 0. Here each call succeeds until the driver tries
             // to make its stream buffer from the format it was given.
             host::SoundDeviceDesc odd = host::DefaultSoundDevice();
             odd.forceFormat = true;
             odd.forcedFormat = host::PcmFormat(0, 2, 16);
             host::SetSoundDevice(odd);
         }},
        {"timer", [] { host::FailTimerStarts(true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The host is put back in order before the case arms its failure; armed first, it could be
        // undone by the reset. The timer switch is cleared separately because it belongs to the
        // timers, not to the sound.
        host::ResetSound();
        host::headless::SetManualSoundClock(true);
        host::FailTimerStarts(false);
        c.arm();
        EXPECT_EQ(InitSoundDriver(0, SPEAKER_STEREO, 22050), 1);
        EXPECT_EQ(SoundOn.load(), 0);
        EXPECT_EQ(MixerOn.load(), 0);
        EXPECT_EQ(SoundDeviceObject, nullptr);
        // Returns nothing to check. The calls below show that it has not brought a failed driver
        // to life: loads and plays give -1 and UnloadSample gives 1.
        StartSoundOutput();
        std::vector<uint8_t> wave = tools::WaveImage(testing_support::Tone(100, 10, 1000));
        uint8_t* image = wave.data();
        EXPECT_EQ(LoadSample(&image, static_cast<uint32_t>(wave.size()), nullptr, 0, 0), -1);
        EXPECT_EQ(PlaySample(0, 255, 15, 15, 256, 0), -1);
        EXPECT_EQ(UnloadSample(0), 1);
    }
}

TEST_F(SoundDriverTest, TheMixingTimerTicksEvery25Milliseconds) {
    ASSERT_EQ(InitSoundDriver(0, SPEAKER_STEREO, 22050), 0);
    ASSERT_NE(SoundTimerId, host::TimerId{});
    // At 22,050 Hz a block of 1024 frames lasts about 46 ms, so a 25 ms period gives the mixer
    // nearly two ticks for each block.
    EXPECT_EQ(host::TimerPeriodMs(SoundTimerId), 25u);
}

// Follows the channels as they fill: the refused plays take none, the one-shot gets channel 0, and
// the two plays after it get 1 and 2.
TEST_F(SoundDriverTest, PlaysNeedRunningOutputAndRouteByTheHardwareBit) {
    ASSERT_EQ(InitSoundDriver(0, SPEAKER_STEREO, 22050), 0);
    std::vector<uint8_t> wave = tools::WaveImage(testing_support::Tone(3000, 30, 5000));
    uint8_t* image = wave.data();
    const int32_t id = LoadSample(&image, static_cast<uint32_t>(wave.size()), nullptr, 0, 0);
    ASSERT_EQ(id, 0);
    EXPECT_EQ(PlaySample(id, 255, 15, 15, 256, 0), -1);  // before StartSoundOutput
    // This call's effect is read from the channel table: with the output not started, channel 0
    // must still have no record.
    PlaySampleOnce(id, 255, 15, 15, 256, 0);
    EXPECT_EQ(MixChannels[0].record, nullptr);
    StartSoundOutput();
    PlaySampleOnce(id, 255, 15, 15, 256, PLAY_LOOP | PLAY_PRIORITY);
    ASSERT_NE(MixChannels[0].record, nullptr);
    EXPECT_FALSE(MixChannels[0].record->flags & MIXCH_LOOP);  // a one-shot never loops
    EXPECT_TRUE(MixChannels[0].record->flags & MIXCH_PRIORITY);
    EXPECT_FALSE(MixChannels[0].record->flags & MIXCH_KEPT);
    // Pitch 256 is the sample's own rate. Requests are clamped to 16 through 1024, a sixteenth of
    // that rate to four times it, so 0 becomes 16 and 5000 becomes 1024.
    EXPECT_EQ(PlaySample(id, 255, 15, 15, 0, 0), 1);
    EXPECT_EQ(MixChannels[1].record->pitch, 16);
    EXPECT_EQ(PlaySample(id, 255, 15, 15, 5000, 0), 2);
    EXPECT_EQ(MixChannels[2].record->pitch, 1024);
    // Bit 0x400 goes to the per-sample back end (not built: nothing plays there).
    EXPECT_EQ(PlaySample(id | HARDWARE_SOUND_BIT, 255, 15, 15, 256, 0), -1);
    // The buffer back end answers an id it does not hold with 0xFFFF, not with the 1 that
    // UnloadSample gives when the driver is down.
    EXPECT_EQ(UnloadSample(id | HARDWARE_SOUND_BIT), 0xFFFF);
    // -5 is what the mixer returns when its slots are full. As a negative number it also has bit
    // 0x400 set, so a failed id must come to -1 even if it is routed by that bit.
    EXPECT_EQ(PlaySample(-5, 255, 15, 15, 256, 0), -1);  // a failed load's id
    // A limit above 8 is ignored and the one in force is returned: 8 here, and 0 at the end, once
    // 0 has been set.
    EXPECT_EQ(SetMixVoiceLimit(9), 8);
    EXPECT_EQ(SetMixVoiceLimit(4), 4);
    EXPECT_EQ(SetMixVoiceLimit(8), 8);
    EXPECT_EQ(SetMixVoiceLimit(0), 0) << "a limit of 0 is taken";
    EXPECT_EQ(SetMixVoiceLimit(9), 0);
}

// Handle 0 is a real channel, so no control may take it for "no channel". The same steps run on
// channels 0 and 1, and both plays loop so that there is a loop flag to clear.
TEST_F(SoundDriverTest, TheChannelControlsReachChannelZeroAsAnyOther) {
    ASSERT_EQ(InitSoundDriver(0, SPEAKER_STEREO, 22050), 0);
    std::vector<uint8_t> wave = tools::WaveImage(testing_support::Tone(3000, 30, 5000));
    uint8_t* image = wave.data();
    const int32_t id = LoadSample(&image, static_cast<uint32_t>(wave.size()), nullptr, 0, 0);
    ASSERT_EQ(id, 0);
    StartSoundOutput();
    ASSERT_EQ(PlaySample(id, 255, 15, 15, 256, PLAY_LOOP), 0);
    ASSERT_EQ(PlaySample(id, 255, 15, 15, 256, PLAY_LOOP), 1);
    for (const int32_t handle : {0, 1}) {
        SCOPED_TRACE(handle);
        // The controls change this record in place, so the one pointer shows each of them at work.
        const MixChannel* record = MixChannels[handle].record;
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(SetChannelVolume(handle, 100), 100);
        // The call returns the volume on the 0 to 255 scale, while the record keeps it divided by
        // 8, 0 to 31: 100 is stored as 12.
        EXPECT_EQ(record->volume, 100 >> 3);
        SetChannelPitch(handle, 512);
        EXPECT_EQ(record->pitch, 512);
        SetChannelPan(handle, 7);
        EXPECT_EQ(record->left, 7);
        SetChannelRight(handle, 40);
        // Pan positions end at 30, hard right, so 40 is cut to 30.
        EXPECT_EQ(record->right, 30);
        SetChannelFlag(handle, PLAY_LOOP, 0);
        EXPECT_FALSE(record->flags & MIXCH_LOOP);
        StopChannel(handle);
        // StopChannel posts a request on the channel rather than ending the sound itself. The test
        // does not advance the clock after it, so the request is still there to be read.
        EXPECT_EQ(MixChannels[handle].request.load(), MIX_REQ_STOP);
    }
}

// The output volume is linear in hundredths of a decibel, 6 for each step below 255: 128 gives
// (128 - 255) * 6 = -762. The auxiliary volume is not linear: 128 gives 38459, above half of
// 65535. Both clamp their input, so 256 acts as 255 and -1 as 0.
TEST_F(SoundDriverTest, OutputAndAuxiliaryVolumes) {
    ASSERT_EQ(InitSoundDriver(0, SPEAKER_STEREO, 22050), 0);
    EXPECT_EQ(SoundAuxDevice, 0);
    struct Case {
        int32_t volume;
        int32_t output;  // hundredths of a decibel
        uint32_t aux;    // per channel
    };
    for (const Case c :
         {Case{0, -1530, 0}, Case{255, 0, 65535}, Case{128, -762, 38459}, Case{1, -1524, 370},
          Case{254, -6, 65349}, Case{256, 0, 65535}, Case{-1, -1530, 0}}) {
        SetOutputVolume(c.volume);
        SetAuxVolume(c.volume);
        // Starts at a value that no case expects, so a GetVolume that wrote nothing would fail the
        // check.
        int32_t volume = 1;
        PrimaryBuffer->GetVolume(&volume);
        EXPECT_EQ(volume, c.output) << c.volume;
        uint32_t aux = 0;
        host::GetAuxVolume(0, &aux);
        // Both channels share one word, left and right in its two 16-bit halves, and must be
        // equal.
        EXPECT_EQ(aux, c.aux | (c.aux << 16)) << c.volume;
    }
    ShutdownSoundDriver();
    // The auxiliary device is chosen during set-up, hence the shutdown and the second
    // InitSoundDriver. Lacking a volume control does not fail the set-up; SoundAuxDevice just
    // becomes -1.
    host::SoundDeviceDesc noVolume = host::DefaultSoundDevice();
    noVolume.auxVolume = false;
    host::SetSoundDevice(noVolume);
    ASSERT_EQ(InitSoundDriver(0, SPEAKER_STEREO, 22050), 0);
    EXPECT_EQ(SoundAuxDevice, -1);
}

TEST_F(SoundDriverTest, TwoTonesMixedAtTheirPitchAndPanReachTheWavFile) {
    testing_support::TempDir dir;
    host::Settings settings = testing_support::HeadlessSettings();
    // The capture file is one of the host's settings, so the host is restarted with it before the
    // driver is set up.
    settings.dumpSoundFile = dir.File("mix.wav");
    RestartHost(settings);
    host::headless::SetManualSoundClock(false);  // the output on the host's fast clock
    ASSERT_EQ(InitSoundDriver(0, SPEAKER_STEREO, 22050), 0);
    // At pitch 256 the low tone's 22,050 samples last one second; at 512 the high tone's 44,100
    // last just as long, so both sound throughout the frames compared.
    std::vector<int16_t> lowSamples = testing_support::Tone(22050, 100, 16000);
    const std::vector<int16_t> highSamples = testing_support::Tone(44100, 30, 12000);
    // Changed before the wave image is built, so the sample played and the expected sums further
    // down use the same value. A silent first frame would be skipped by the search for the start
    // and shift the comparison.
    lowSamples[0] = 5000;  // so the mix's first frame is not silent
    std::vector<uint8_t> lowWave = tools::WaveImage(lowSamples);
    std::vector<uint8_t> highWave = tools::WaveImage(highSamples);
    uint8_t* image = lowWave.data();
    const int32_t low = LoadSample(&image, static_cast<uint32_t>(lowWave.size()), nullptr, 0, 0);
    image = highWave.data();
    const int32_t high = LoadSample(&image, static_cast<uint32_t>(highWave.size()), nullptr, 0, 0);
    ASSERT_EQ(low, 0);
    ASSERT_EQ(high, 1);
    StartSoundOutput();
    ASSERT_EQ(PlaySample(low, 255, 0, 15, 256, 0), 0);    // hard left, its own rate
    ASSERT_EQ(PlaySample(high, 255, 30, 15, 512, 0), 1);  // hard right, an octave up
    // 1200 ms is about 26,460 frames, longer than the one-second tones.
    host::AdvanceClock(1200);                             // the 25 ms timer mixes on the way
    ShutdownSoundDriver();
    // The host is stopped before the file is read, so that nothing is still writing to it.
    host::Stop();

    testing_support::WavFile wav;
    ASSERT_TRUE(testing_support::ReadWavFile(dir.File("mix.wav"), wav));
    EXPECT_EQ(wav.format.sampleRate, 22050u);
    ASSERT_EQ(wav.format.channels, 2);
    // Four bytes a frame: two channels of 16 bits.
    const size_t frames = wav.data.size() / 4;
    ASSERT_GT(frames, 21000u);
    // The mix starts where the first block played; from there every frame is the two tones'
    // stored codes through the table: left 31 and right 1 for the low tone, the mirror for the
    // high one, which steps two codes a frame.
    size_t start = 0;
    // Sample16 counts samples, not frames or bytes: frame n has its left sample at 2 * n and its
    // right one at 2 * n + 1.
    while (start < frames && testing_support::Sample16(wav.data, 2 * start) == 0 &&
           testing_support::Sample16(wav.data, 2 * start + 1) == 0)
        ++start;
    ASSERT_LT(start, 4096u);
    // The format is put in place before BuildMixTables, which is handed the speaker mode alone.
    PrimaryFormat = host::PcmFormat(22050, 2, 16);  // the tables again, for the expected sums
    ASSERT_EQ(BuildMixTables(SPEAKER_STEREO), 0);
    // The table has one row of MIX_CODES entries for each level, so a level picks the row and the
    // sample's companded code the entry in it.
    auto T = [](uint32_t level, int16_t sample) {
        return MixSampleTable[level * MIX_CODES + CompandSample(sample)];
    };
    // 20,000 frames stay inside both tones: the low one has 22,050 samples, and the high one is
    // read up to index 39,998 of 44,100.
    for (size_t i = 0; i < 20000; ++i) {
        const int32_t left = T(31, lowSamples[i]) + T(1, highSamples[2 * i]);
        const int32_t right = T(1, lowSamples[i]) + T(31, highSamples[2 * i]);
        // The comparison is exact, with no tolerance, and the expected sum is not clamped. Louder
        // tones could push a sum beyond 16 bits and would need a clamp here.
        ASSERT_EQ(testing_support::Sample16(wav.data, 2 * (start + i)), left) << i;
        ASSERT_EQ(testing_support::Sample16(wav.data, 2 * (start + i) + 1), right) << i;
    }
}

}  // namespace
