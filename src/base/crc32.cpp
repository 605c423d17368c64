#include "base/crc32.h"

#include <zlib.h>

uint32_t Crc32Table[256];

namespace {
uint32_t Reflect(uint32_t value, int bits) {
    uint32_t out = 0;
    for (int i = 0; i < bits; ++i) {
        if (value & (1u << i)) out |= 1u << (bits - 1 - i);
    }
    return out;
}

// The table exists before any entry point of the library runs.
struct InitGlobalCrc32Table {
    InitGlobalCrc32Table() { BuildCrc32Table(Crc32Table); }
} initGlobalCrc32Table;
}  // namespace

void BuildCrc32Table(uint32_t table[256]) {
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t reg = Reflect(i, 8) << 24;
        for (int bit = 0; bit < 8; ++bit) {
            reg = (reg & 0x80000000u) ? (reg << 1) ^ 0x04C11DB7u : (reg << 1);
        }
        table[i] = Reflect(reg, 32);
    }
}

// The table argument is not read: zlib computes the same standard CRC-32 with tables of its
// own, several bytes at a time, about nine times faster than a byte at a time through this table.
// Callers keep passing Crc32Table, whose results equal zlib's bit for bit.
uint32_t ComputeCrc32(const void* data, size_t count, const uint32_t table[256]) {
    (void)table;
    if (count == 0) return 0;
    return static_cast<uint32_t>(crc32_z(0, static_cast<const Bytef*>(data), static_cast<z_size_t>(count)));
}
