// The little-endian readers and writers: the low byte first, signed values by their bits, and the
// checked readers refusing any value whose bytes do not all lie inside the bytes they are given.
#include "platform/bytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Checks the little-endian helpers against byte arrays laid out by hand. The first test reads
// values from an array and then appends the same values to rebuild it, so readers and writers are
// held to one layout. The second runs the checked readers over sizes and offsets and compares
// accepted reads with the unchecked ones.
TEST(BytesTest, ValuesAreReadAndWrittenLowByteFirst) {
    const uint8_t bytes[] = {0x34, 0x12, 0xFE, 0xFF, 0x78, 0x56, 0x34, 0x12};
    EXPECT_EQ(GetLE16(bytes), 0x1234);
    EXPECT_EQ(GetLEI16(bytes + 2), -2);
    EXPECT_EQ(GetLE32(bytes + 4), 0x12345678u);
    // The bytes 34 12 FE FF form 0xFFFE1234, whose top bit is set, so the signed result is
    // -126412.
    EXPECT_EQ(GetLEI32(bytes), static_cast<int32_t>(0xFFFE1234u));

    std::vector<uint8_t> out;
    AppendLE16(out, 0x1234);
    AppendLE16(out, static_cast<uint32_t>(-2));
    AppendLE32(out, 0x12345678u);
    EXPECT_EQ(out, std::vector<uint8_t>(bytes, bytes + sizeof bytes));

    uint8_t stored[6] = {};
    PutLE16(stored, 0xABCD1234u);  // the low 16 bits only
    PutLE32(stored + 2, 0x12345678u);
    EXPECT_EQ(std::vector<uint8_t>(stored, stored + 6),
              (std::vector<uint8_t>{0x34, 0x12, 0x78, 0x56, 0x34, 0x12}));
}

TEST(BytesTest, ACheckedReadPastTheEndReadsNothing) {
    const uint8_t bytes[] = {1, 2, 3, 4, 5, 6};
    struct Case {
        uint64_t size, at;
        bool reads16, reads32;
    };
    // A read fits when at plus its width is at most size: at 2 of 6, four bytes just fit; at 3
    // only two do. With UINT64_MAX - 1, adding 2 wraps to 0, so a plain sum would wrongly pass.
    for (const Case c :
         {Case{6, 0, true, true}, Case{6, 2, true, true}, Case{6, 3, true, false},
          Case{6, 4, true, false}, Case{6, 5, false, false}, Case{6, 6, false, false},
          Case{6, 7, false, false}, Case{3, 0, true, false}, Case{0, 0, false, false},
          Case{6, UINT64_MAX - 1, false, false}}) {
        SCOPED_TRACE(testing::Message() << "size " << c.size << " at " << c.at);
        uint16_t v16 = 0xAAAA;
        uint32_t v32 = 0xAAAAAAAA;
        int32_t i32 = -7;
        EXPECT_EQ(ReadLE16(bytes, c.size, c.at, v16), c.reads16);
        EXPECT_EQ(ReadLE32(bytes, c.size, c.at, v32), c.reads32);
        EXPECT_EQ(ReadLE32(bytes, c.size, c.at, i32), c.reads32);
        if (c.reads16) {
            EXPECT_EQ(v16, GetLE16(bytes + c.at));
        } else {
            EXPECT_EQ(v16, 0xAAAA) << "a refused read leaves the value alone";
        }
        if (c.reads32) {
            EXPECT_EQ(v32, GetLE32(bytes + c.at));
            EXPECT_EQ(i32, GetLEI32(bytes + c.at));
        } else {
            EXPECT_EQ(v32, 0xAAAAAAAAu);
            EXPECT_EQ(i32, -7);
        }
    }
}

}  // namespace
