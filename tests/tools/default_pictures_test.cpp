// The default pictures: the "PICTURES" entries, and pictures that are drawn scenes, not noise.
#include "tools/default_pictures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "tools/picture_writer.h"

namespace {

// Judges the default pictures by measured figures, with no stored images to compare against.
// Measure reduces one picture of 640 x 480 16-bit pixels to a Stats, and the scene test holds
// those figures to limits: small steps between neighbours, many distinct values, and a top row at
// least as blue as it is red. A separate test checks the names, order and byte sizes of the set's
// entries.
struct Stats {
    double neighbourStep;  // mean difference of horizontal neighbours, in 5-bit levels
    size_t colours;        // distinct pixel values
    double topBlue, topRed;
};

Stats Measure(const std::vector<uint16_t>& p) {
    Stats s{};
    std::set<uint16_t> distinct(p.begin(), p.end());
    s.colours = distinct.size();
    double steps = 0;
    for (uint32_t y = 0; y < tools::PICTURE_HEIGHT; ++y) {
        for (uint32_t x = 1; x < tools::PICTURE_WIDTH; ++x) {
            // Pixels are 5-6-5 with red in the top bits. Green has six bits, so its difference is
            // halved to weigh the same as red and blue: a green step of 2 adds 1.
            const uint16_t a = p[y * 640 + x], b = p[y * 640 + x - 1];
            steps += std::abs((a >> 11) - (b >> 11)) + std::abs((a & 31) - (b & 31)) +
                     std::abs(((a >> 5) & 63) - ((b >> 5) & 63)) / 2.0;
        }
    }
    // 480 rows of 639 pairs, with three channels to each pair.
    s.neighbourStep = steps / (480.0 * 639.0 * 3.0);
    for (uint32_t x = 0; x < 640; ++x) {
        s.topBlue += p[x] & 31;
        s.topRed += p[x] >> 11;
    }
    return s;
}

TEST(DefaultPictures, TheSetHoldsTheTitleAndSevenLoadingPictures) {
    const std::vector<tools::ResourceEntry> entries = tools::DefaultPictureEntries();
    ASSERT_EQ(entries.size(), 8u);
    EXPECT_EQ(entries[0].name, "LICENSE.SPR");
    for (int n = 1; n <= 7; ++n) {
        EXPECT_EQ(entries[size_t(n)].name, "LOADING" + std::to_string(n) + ".SPR");
    }
    for (const auto& e : entries) EXPECT_EQ(e.bytes.size(), tools::PICTURE_BYTES) << e.name;
}

TEST(DefaultPictures, EachPictureIsASmoothSceneOfItsOwn) {
    std::vector<std::vector<uint16_t>> pictures = {tools::DrawTitlePicture()};
    for (int n = 1; n <= 7; ++n) pictures.push_back(tools::DrawLoadingPicture(n));
    for (size_t i = 0; i < pictures.size(); ++i) {
        const Stats s = Measure(pictures[i]);
        EXPECT_LT(s.neighbourStep, 1.0) << "picture " << i << " is not noise";
        EXPECT_GT(s.colours, 500u) << "picture " << i << " is not flat";
        EXPECT_GE(s.topBlue, s.topRed) << "picture " << i << " has a sky at the top";
        for (size_t j = 0; j < i; ++j) EXPECT_NE(pictures[i], pictures[j]) << i << " vs " << j;
    }
    // Index 0 holds the title, so loading picture n is at index n.
    EXPECT_EQ(tools::DrawLoadingPicture(0), pictures[1]) << "numbers out of range draw picture 1";
}

}  // namespace
