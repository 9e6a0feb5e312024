// The speech codec: exact decoder vectors (blocks of 18 bytes, the wrap past 32,767, the state
// carried from one decode to the next, the table's last row and its end), a decode that never
// passes the room it was given, and the encoder's round trip.
#include "sound/speech_codec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "tools/speech_encoder.h"

namespace {

// A table whose entry i is the step i (or a given value everywhere).
std::vector<uint8_t> Table(std::function<int32_t(uint32_t)> step, uint32_t entries = 4096) {
    std::vector<uint8_t> t(4 * entries);
    for (uint32_t i = 0; i < entries; ++i) {
        const auto v = static_cast<uint32_t>(step(i));
        for (int b = 0; b < 4; ++b) t[4 * i + static_cast<uint32_t>(b)] = static_cast<uint8_t>(v >> (8 * b));
    }
    return t;
}

std::vector<int16_t> Decode(const std::vector<uint8_t>& code) {
    std::vector<uint8_t> out(code.size() * 4 + 8, 0xEE);
    const uint32_t n = DecodeSpeech(code.data(), out.data(), static_cast<uint32_t>(code.size()));
    std::vector<int16_t> samples(n);
    for (uint32_t i = 0; i < n; ++i)
        samples[i] = static_cast<int16_t>(out[2 * i] | (out[2 * i + 1] << 8));
    return samples;
}

class SpeechCodecTest : public ::testing::Test {
protected:
    void SetUp() override {
        table_ = Table([](uint32_t i) { return static_cast<int32_t>(i); });
        SetSpeechDeltaTable(table_.data(), static_cast<uint32_t>(table_.size()));
        ResetSpeechDecoder();
    }
    void TearDown() override { SetSpeechDeltaTable(nullptr, 0); }
    std::vector<uint8_t> table_;
};

TEST_F(SpeechCodecTest, AUnitGivesFourSamplesFromTwoStreams) {
    // Scales 1 and 2 (rows 16 and 32); then codes 1, 2 for stream 0 and 3, 4 for stream 1.
    const std::vector<int16_t> s = Decode({0x01, 0x02, 0x12, 0x34});
    EXPECT_EQ(s, (std::vector<int16_t>{17, 35, 35, 71}));
    EXPECT_EQ(SpeechDecoder.UnitCounter, 3);
    EXPECT_EQ(SpeechDecoder.Accumulator[0], 35);
    EXPECT_EQ(SpeechDecoder.Accumulator[1], 71);
}

TEST_F(SpeechCodecTest, EighteenBytesMakeABlockOfThirtyTwoSamples) {
    struct Case {
        size_t bytes;
        uint32_t samples;
    };
    for (const Case c : {Case{18, 32}, Case{19, 32}, Case{20, 32}, Case{22, 36}, Case{36, 64}}) {
        ResetSpeechDecoder();
        std::vector<uint8_t> code(c.bytes, 0x11);
        EXPECT_EQ(Decode(code).size(), c.samples) << c.bytes << " bytes";
    }
}

TEST_F(SpeechCodecTest, TheOutputWrapsWhileTheAccumulatorCounts) {
    table_ = Table([](uint32_t) { return 30000; });
    SetSpeechDeltaTable(table_.data(), static_cast<uint32_t>(table_.size()));
    const std::vector<int16_t> s = Decode({0, 0, 0x00, 0x00});
    EXPECT_EQ(s[0], 30000);
    EXPECT_EQ(s[2], static_cast<int16_t>(60000 - 65536));
    EXPECT_EQ(SpeechDecoder.Accumulator[0], 60000);
}

TEST_F(SpeechCodecTest, TheLastScaleReadsTheTablesLastRowAndNothingPastItsEnd) {
    const std::vector<int16_t> s = Decode({255, 255, 0x0F, 0xF0});
    EXPECT_EQ(s, (std::vector<int16_t>{4080, 4095, 4080 + 4095, 4095 + 4080}));
    // A short table: steps it does not hold are 0.
    std::vector<uint8_t> shortTable = Table([](uint32_t) { return 5; }, 20);
    SetSpeechDeltaTable(shortTable.data(), static_cast<uint32_t>(shortTable.size()));
    ResetSpeechDecoder();
    EXPECT_EQ(Decode({1, 200, 0x34, 0x77}), (std::vector<int16_t>{5, 0, 5, 0}));
}

TEST_F(SpeechCodecTest, ASecondDecodeCarriesOnFromTheFirst) {
    std::vector<uint8_t> code(20, 0x11);
    code[0] = code[1] = 1;
    Decode(code);  // a block, then the tenth unit is a scale unit
    const int32_t acc = SpeechDecoder.Accumulator[0];
    ASSERT_EQ(SpeechDecoder.UnitCounter, 1);
    const std::vector<int16_t> next = Decode({0x11, 0x11});
    EXPECT_EQ(next[0], acc + 0x11 * 16 + 1) << "no scale unit first: the new block goes on";
    ResetSpeechDecoder();
    EXPECT_TRUE(Decode({0x11, 0x11}).empty()) << "after a reset the first unit is a scale unit";
}

TEST_F(SpeechCodecTest, ABoundedDecodeStopsBeforeTheRoomRunsOut) {
    std::vector<uint8_t> code(36, 0x11);
    std::vector<uint8_t> out(100, 0xEE);
    EXPECT_EQ(DecodeSpeechBounded(code.data(), out.data(), 36, 20), 8u);  // two units of four
    for (size_t i = 16; i < out.size(); ++i) ASSERT_EQ(out[i], 0xEE) << i;
}

TEST_F(SpeechCodecTest, TheEncodersRoundTripKeepsSpeechClear) {
    const std::vector<uint8_t> lookup = tools::SpeechDeltaTableFile();
    ASSERT_EQ(lookup.size(), 16384u);
    SetSpeechDeltaTable(lookup.data(), static_cast<uint32_t>(lookup.size()));
    // A voice-like sound: a 140 Hz buzz with formants, rising and falling, and a silence.
    std::vector<int16_t> sound(22050);
    for (size_t i = 0; i < sound.size(); ++i) {
        const double t = static_cast<double>(i) / 22050.0;
        const double env = i < 16000 ? std::sin(3.14159 * t / 0.725) : 0.0;
        double v = 0.0;
        for (int h = 1; h < 25; ++h)
            v += std::sin(6.28318 * 140.0 * h * t) / h * (1.0 + 2.0 * std::exp(-std::pow((140.0 * h - 700.0) / 200.0, 2)));
        sound[i] = static_cast<int16_t>(std::lround(6000.0 * env * v));
    }
    const std::vector<uint8_t> image = tools::CompressedWave(sound);
    ASSERT_EQ(std::string(image.begin() + 12, image.begin() + 16), "cmp ");
    const uint32_t riff = image[4] | (image[5] << 8) | (image[6] << 16) | (image[7] << 24);
    EXPECT_EQ(riff, image.size());
    ResetSpeechDecoder();
    const std::vector<int16_t> back = Decode(std::vector<uint8_t>(image.begin() + 44, image.end()));
    ASSERT_GE(back.size(), sound.size());
    double signal = 0.0, noise = 0.0;
    for (size_t i = 0; i < sound.size(); ++i) {
        signal += static_cast<double>(sound[i]) * sound[i];
        noise += static_cast<double>(sound[i] - back[i]) * (sound[i] - back[i]);
    }
    EXPECT_GT(10.0 * std::log10(signal / noise), 20.0) << "signal to noise in dB";
    EXPECT_LT(image.size(), sound.size()) << "about 0.57 bytes a sample";
}

}  // namespace
