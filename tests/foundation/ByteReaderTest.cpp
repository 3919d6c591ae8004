// SPDX-License-Identifier: Zlib
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "foundation/ByteReaderInternal.h"

namespace {

using qel::ByteReader;

const std::vector<std::uint8_t> SampleBytes = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09};

TEST(ByteReader, NumbersAreLittleEndianAndBigEndianWhereAsked) {
    ByteReader in(SampleBytes.data(), SampleBytes.size());
    EXPECT_EQ(in.U8(), 0x01);
    EXPECT_EQ(in.U16(), 0x0302);
    EXPECT_EQ(in.U32(), 0x07060504u);
    EXPECT_EQ(in.BigU16(), 0x0809);
    EXPECT_TRUE(in.Ok());
    EXPECT_EQ(in.Left(), 0u);
    ByteReader again(SampleBytes.data(), SampleBytes.size());
    EXPECT_EQ(again.U64(), 0x0807060504030201ull);
    EXPECT_EQ(again.Peek(), 0x09);
    EXPECT_EQ(again.Take(1), SampleBytes.data() + 8);
}

// A read that would pass the end gives zeros, reads nothing, and the reader
// stays failed and at its end: later reads that would fit give zeros too.
TEST(ByteReader, AReadPastTheEndGivesZerosAndFailsForGood) {
    const struct {
        const char* what;
        std::size_t skip;
        int bytes;  // of the read past the end
    } cases[] = {{"a 16-bit number at the last byte", 8, 2},
                 {"a 32-bit number three bytes from the end", 6, 4},
                 {"a 64-bit number in a block of nine", 2, 8},
                 {"a byte at the end", 9, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ByteReader in(SampleBytes.data(), SampleBytes.size());
        in.Skip(c.skip);
        ASSERT_TRUE(in.Ok());
        const std::uint64_t got = c.bytes == 1 ? in.U8() : c.bytes == 2 ? in.U16() : c.bytes == 4 ? in.U32() : in.U64();
        EXPECT_EQ(got, 0u);
        EXPECT_FALSE(in.Ok());
        EXPECT_EQ(in.Left(), 0u);
        EXPECT_EQ(in.Peek(), 0);
        std::uint8_t out[2] = {0xAA, 0xBB};
        EXPECT_FALSE(in.Bytes(out, 2));
        EXPECT_EQ(out[0], 0);
        EXPECT_EQ(in.Take(0), nullptr);
    }
    ByteReader none(nullptr, 5);
    EXPECT_EQ(none.Left(), 0u);
    EXPECT_EQ(none.U8(), 0);
    EXPECT_FALSE(none.Ok());
}

}  // namespace
