#include "base/crc32.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

TEST(Crc32, StandardCheckValues) {
    struct Case { const char* bytes; size_t count; uint32_t crc; };
    const Case cases[] = {
        {"123456789", 9, 0xCBF43926u},
        {"", 0, 0u},
        {"\xFF\xFF\xFF\xFF", 4, 0xFFFFFFFFu},
        {"a", 1, 0xE8B7BE43u},
        {"The quick brown fox jumps over the lazy dog", 43, 0x414FA339u},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ComputeCrc32(c.bytes, c.count, Crc32Table), c.crc) << c.bytes;
    }
}

TEST(Crc32, TableIsTheStandardOne) {
    // Known entries of the 0xEDB88320 table, built at load before any test runs.
    EXPECT_EQ(Crc32Table[0], 0x00000000u);
    EXPECT_EQ(Crc32Table[1], 0x77073096u);
    EXPECT_EQ(Crc32Table[128], 0xEDB88320u);
    EXPECT_EQ(Crc32Table[255], 0x2D02EF8Du);
    uint32_t local[256];
    BuildCrc32Table(local);
    EXPECT_EQ(std::memcmp(local, Crc32Table, sizeof local), 0);
}

TEST(Crc32, EqualsTheTableLoopAtEveryLengthAndAlignment) {
    // The byte-at-a-time loop over the standard table, against which the fast path must agree
    // for lengths and starting addresses that fall on and off its word boundaries.
    auto tableLoop = [](const uint8_t* bytes, size_t count) {
        uint32_t reg = 0xFFFFFFFFu;
        for (size_t i = 0; i < count; ++i) reg = (reg >> 8) ^ Crc32Table[(reg ^ bytes[i]) & 0xFF];
        return ~reg;
    };
    std::vector<uint8_t> buffer(70000);
    uint32_t seed = 12345;
    for (uint8_t& b : buffer) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<uint8_t>(seed >> 16);
    }
    for (size_t offset : {0u, 1u, 3u, 7u}) {
        for (size_t count : {1u, 2u, 3u, 4u, 5u, 15u, 16u, 17u, 31u, 64u, 255u, 4096u, 65537u}) {
            EXPECT_EQ(ComputeCrc32(buffer.data() + offset, count, Crc32Table),
                      tableLoop(buffer.data() + offset, count))
                << "offset " << offset << " count " << count;
        }
    }
}
