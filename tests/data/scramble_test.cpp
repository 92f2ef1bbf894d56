// The scramble table and the position-keyed XOR.
#include <gtest/gtest.h>

#include "data/container.h"
#include "data/scramble.h"
#include "support.h"

namespace {

class Scramble : public ::testing::Test {
protected:
    void SetUp() override { DeriveScrambleTable(); }
};

// The keys every existing container and settings file was written with,
// taken once from the table and stated here as plain numbers: positions
// 0-15 (the container header, the settings record's first fields) and a few
// further ones. A change to the seed or the mix shows here first.
TEST_F(Scramble, KeysAreThoseOfTheExistingFiles) {
    const std::uint8_t first[16] = {0xE7, 0x49, 0xBE, 0xC0, 0x70, 0x19, 0x22, 0xC3,
                                    0xC7, 0xAC, 0x4C, 0x8D, 0xCA, 0xF8, 0x6E, 0xE7};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(ScrambleTable[i], first[i]) << i;
    const struct {
        int position;
        std::uint8_t key;
    } further[] = {
        {16, 0xE7},  {20, 0x70},  {54, 0x77},  {63, 0x3D},  {100, 0x7B},
        {144, 0x15}, {156, 0x08}, {187, 0x8D}, {200, 0xC7}, {255, 0xE7},
    };
    for (const auto& f : further) EXPECT_EQ(ScrambleTable[f.position], f.key) << f.position;
}

// A line read of the magic stops after a byte 0x0A: none of the first five
// scrambled magic bytes may be one, or every container would be refused.
TEST_F(Scramble, ScrambledMagicHoldsNoLineFeed) {
    for (int i = 0; i < 5; ++i) {
        EXPECT_NE(static_cast<std::uint8_t>(CONTAINER_MAGIC[i]) ^ ScrambleTable[i], 0x0A) << i;
    }
}

TEST_F(Scramble, InvolutionSplitsAndPeriod) {
    const test::Bytes plain = test::Pattern(3000, 7);
    for (const int start : {0, 1, 255, 256, 1000, 123457}) {
        test::Bytes whole = plain;
        ScrambleBytes(whole.data(), 3000, start);
        test::Bytes again = whole;
        ScrambleBytes(again.data(), 3000, start);
        EXPECT_EQ(again, plain) << start;
        for (const int cut : {0, 1, 100, 256, 257, 2999, 3000}) {
            test::Bytes pieces = plain;
            ScrambleBytes(pieces.data(), cut, start);
            ScrambleBytes(pieces.data() + cut, 3000 - cut, start + cut);
            EXPECT_EQ(pieces, whole) << start << " " << cut;
        }
        for (int i = 0; i < 3000; ++i) {
            ASSERT_EQ(whole[i], plain[i] ^ ScrambleTable[(start + i) % 256]) << start << " " << i;
        }
    }
    // Byte 256 is keyed like byte 0: the key depends on the position only.
    test::Bytes zeros(600, 0);
    ScrambleBytes(zeros.data(), 600, 0);
    EXPECT_TRUE(std::equal(zeros.begin(), zeros.begin() + 256, zeros.begin() + 256));
    EXPECT_EQ(zeros[512], ScrambleTable[0]);
}

TEST_F(Scramble, NonPositiveLengthChangesNothing) {
    test::Bytes b = test::Pattern(10, 1);
    const test::Bytes before = b;
    ScrambleBytes(b.data(), 0, 0);
    ScrambleBytes(b.data(), -5, 3);
    EXPECT_EQ(b, before);
}

}  // namespace
