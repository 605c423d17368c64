#include "base/crc32.h"

#include <gtest/gtest.h>

#include <cstring>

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
