// The credits' picture set: written under HISCORE and loaded by the credits' own loader, every
// picture and logo half arrives at its size in the texture pages, and each photo is its own.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "frontend/credits/credits.h"
#include "platform/textures.h"
#include "tests/support/two_d.h"
#include "tools/credits_pictures.h"

namespace {

class CreditsPicturesTest : public testing_support::TwoDTest {
protected:
    void SetUp() override { StartTwoD(2048, PRIM_NODES_CREDITS); }
    void TearDown() override {
        CreditsState = nullptr;
        StopTwoD();
    }
};

TEST_F(CreditsPicturesTest, TheCreditsLoadEveryPictureAtItsSize) {
    const std::vector<tools::ResourceEntry> entries = tools::CreditsPictureEntries();
    EXPECT_EQ(entries.size(), static_cast<size_t>(CREDIT_PICTURES + 2 * LOGO_KINDS));
    WriteSet(CREDITS_PICTURE_SET, entries, "HISCORE");

    auto state = std::make_unique<CreditsStateBlock>();
    CreditsState = state.get();
    LoadCreditPictures();

    EXPECT_EQ(state->Pictures[0].W, 8);
    EXPECT_EQ(state->Pictures[0].H, 8);
    for (int32_t k = 1; k < CREDIT_PICTURES; ++k) {
        SCOPED_TRACE(CreditPictureNames[k]);
        EXPECT_EQ(state->Pictures[k].W, tools::CREDITS_PHOTO_SIDE);
        EXPECT_EQ(state->Pictures[k].H, tools::CREDITS_PHOTO_SIDE);
    }
    for (int32_t kind = 0; kind < LOGO_KINDS; ++kind)
        for (int32_t half = 0; half < 2; ++half) {
            SCOPED_TRACE(CreditLogoNames[kind][half]);
            EXPECT_EQ(state->Logos[kind][half].W, tools::CREDITS_LOGO_HALF_W);
            EXPECT_EQ(state->Logos[kind][half].H, tools::CREDITS_LOGO_HALF_H);
        }
    // Every picture and half is a picture of its own: no two entries are the same bytes.
    std::set<std::vector<uint8_t>> distinct;
    for (const tools::ResourceEntry& entry : entries) distinct.insert(entry.bytes);
    EXPECT_EQ(distinct.size(), entries.size());
}

}  // namespace
