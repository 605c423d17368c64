#pragma once
#include <cstddef>
#include <cstdint>

// Standard reflected CRC-32 (ISO-HDLC / IEEE 802.3): shader and texture names.
extern uint32_t Crc32Table[256];

void BuildCrc32Table(uint32_t table[256]);
uint32_t ComputeCrc32(const void* data, size_t count, const uint32_t table[256]);
