#pragma once
#include <cstdint>
#include <string>

// Names of sections that carry a number, as the readers look them up. The file may write the
// digits in either case, since section names are matched without regard to case.

// prefix and number in upper-case hexadecimal without leading zeros ("PRES1A").
std::string HexSectionName(const char* prefix, uint32_t number);

// prefix and number in exactly eight upper-case hexadecimal digits ("PT0000001A").
std::string HexSectionName8(const char* prefix, uint32_t number);
