/*
 * Builds section names by appending a number in upper-case hexadecimal to a prefix; the two public
 * functions differ only in the format they pass.
 */
#include "settings/section_names.h"

#include <cstdio>

namespace {
std::string WithNumber(const char* prefix, const char* format, uint32_t number) {
    char digits[16];  // eight digits at most
    std::snprintf(digits, sizeof digits, format, static_cast<unsigned>(number));
    // A null prefix counts as empty, leaving the digits alone.
    std::string name(prefix ? prefix : "");
    name += digits;
    return name;
}
}  // namespace

std::string HexSectionName(const char* prefix, uint32_t number) {
    return WithNumber(prefix, "%X", number);
}

std::string HexSectionName8(const char* prefix, uint32_t number) {
    return WithNumber(prefix, "%08X", number);
}
