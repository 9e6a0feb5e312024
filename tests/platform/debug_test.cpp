// The refused-file messages: said on standard error and in the debug output, and the "once" kind
// said once until the program starts again.
#include "platform/debug.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/support.h"

namespace {

using testing_support::DebugCapture;

class RefusedFileTest : public testing::Test {
protected:
    void SetUp() override { ForgetRefusedFiles(); }
    void TearDown() override { ForgetRefusedFiles(); }

    // The text said by one ReportRefusedFileOnce of file, in the debug output and on standard
    // error ("kestrel: " before it there).
    static std::string SaidOnce(const std::string& file) {
        DebugCapture capture;
        testing::internal::CaptureStderr();
        ReportRefusedFileOnce(file.c_str(), "it is %s", "damaged");
        const std::string err = testing::internal::GetCapturedStderr();
        if (capture.text.empty()) {
            EXPECT_EQ(err, "");
        } else {
            EXPECT_EQ(err, "kestrel: " + capture.text + "\n");
        }
        return capture.text;
    }
    static std::string Name(int i) { return "DATA\\FILE" + std::to_string(i) + ".SPR"; }
};

TEST_F(RefusedFileTest, EachRefusalIsSaidWithItsReason) {
    DebugCapture capture;
    testing::internal::CaptureStderr();
    ReportRefusedFile("INGAME\\CARS.SPR", "it holds %d bytes", 3);
    ReportRefusedFile("INGAME\\CARS.SPR", "it holds %d bytes", 3);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "kestrel: INGAME\\CARS.SPR cannot be used: it holds 3 bytes\n"
              "kestrel: INGAME\\CARS.SPR cannot be used: it holds 3 bytes\n");
    EXPECT_EQ(capture.text,
              "INGAME\\CARS.SPR cannot be used: it holds 3 bytesINGAME\\CARS.SPR cannot be used: it "
              "holds 3 bytes");
}

TEST_F(RefusedFileTest, ARefusalIsSaidOnceUntilTheProgramStartsAgain) {
    EXPECT_EQ(SaidOnce("A.SPR"), "A.SPR cannot be used: it is damaged");
    EXPECT_EQ(SaidOnce("A.SPR"), "");
    // Another file, or the same file for another reason, is a refusal of its own.
    EXPECT_EQ(SaidOnce("B.SPR"), "B.SPR cannot be used: it is damaged");
    {
        DebugCapture capture;
        testing::internal::CaptureStderr();
        ReportRefusedFileOnce("A.SPR", "it is missing");
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(capture.text, "A.SPR cannot be used: it is missing");
    }
    EXPECT_EQ(SaidOnce("B.SPR"), "");

    ForgetRefusedFiles();
    EXPECT_EQ(SaidOnce("A.SPR"), "A.SPR cannot be used: it is damaged");
    EXPECT_EQ(SaidOnce("B.SPR"), "B.SPR cannot be used: it is damaged");
    EXPECT_EQ(SaidOnce("B.SPR"), "");
}

TEST_F(RefusedFileTest, PastSixtyFourRefusalsEachNewOneIsSaidEveryTime) {
    // The first 64 are remembered; a refusal beyond them is never kept quiet.
    for (int i = 1; i <= 64; ++i)
        EXPECT_EQ(SaidOnce(Name(i)), Name(i) + " cannot be used: it is damaged") << i;
    for (const int i : {1, 33, 64}) EXPECT_EQ(SaidOnce(Name(i)), "") << i;
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(SaidOnce(Name(65)), Name(65) + " cannot be used: it is damaged") << round;
        EXPECT_EQ(SaidOnce(Name(66)), Name(66) + " cannot be used: it is damaged") << round;
    }
    EXPECT_EQ(SaidOnce(Name(64)), "");

    // A new start remembers afresh.
    ForgetRefusedFiles();
    EXPECT_EQ(SaidOnce(Name(65)), Name(65) + " cannot be used: it is damaged");
    EXPECT_EQ(SaidOnce(Name(65)), "");
    EXPECT_EQ(SaidOnce(Name(1)), Name(1) + " cannot be used: it is damaged");
}

}  // namespace
