#include "settings/values.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {
// The long syntax refuses texts this long, as SimpleIni's own reader does with its buffer.
constexpr size_t LongTextLimit = 64;

// Above every 32-bit magnitude: the scan stops growing here, so that no text can overflow it.
constexpr uint64_t MagnitudeCap = 0x100000000ull;

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 99;
}

bool HasHexPrefix(const char* p) {
    return p[0] == '0' && (p[1] == 'x' || p[1] == 'X');
}

struct ScannedNumber {
    bool hasDigits = false;
    bool negative = false;
    uint64_t magnitude = 0;  // at most MagnitudeCap
    const char* end = nullptr;  // first character after the number
};

// The C library's strtol/strtoul scan, without its locale and with a saturating value:
// blanks, a sign, in base 16 a 0x prefix that a digit follows, then the digits.
ScannedNumber ScanNumber(const char* p, int base) {
    ScannedNumber number;
    while (IsBlank(*p)) ++p;
    if (*p == '+' || *p == '-') {
        number.negative = *p == '-';
        ++p;
    }
    if (base == 16 && HasHexPrefix(p) && DigitValue(p[2]) < 16) p += 2;
    for (int digit; (digit = DigitValue(*p)) < base; ++p) {
        number.hasDigits = true;
        number.magnitude = std::min(number.magnitude * base + digit, MagnitudeCap);
    }
    number.end = p;
    return number;
}
}  // namespace

int32_t ParseLong(const char* text, int32_t def) {
    if (!text || !*text) return def;
    if (strnlen(text, LongTextLimit) >= LongTextLimit) return def;
    int base = 10;
    if (HasHexPrefix(text)) {
        if (!text[2]) return def;
        text += 2;
        base = 16;
    }
    ScannedNumber number = ScanNumber(text, base);
    if (!number.hasDigits || *number.end) return def;
    int64_t value = static_cast<int64_t>(number.magnitude);
    if (number.negative) value = -value;
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

bool ParseBool(const char* text, bool def) {
    if (!text) return def;
    switch (text[0]) {
        case '1': case 't': case 'T': case 'y': case 'Y':
            return true;
        case '0': case 'f': case 'F': case 'n': case 'N':
            return false;
        case 'o': case 'O':
            if (text[1] == 'n' || text[1] == 'N') return true;
            if (text[1] == 'f' || text[1] == 'F') return false;
            return def;
        default:
            return def;
    }
}

bool HexStringToUInt(const char* text, uint32_t* value) {
    if (!text) return false;
    ScannedNumber number = ScanNumber(text, 16);
    if (!number.hasDigits) return false;
    if (number.magnitude > 0xFFFFFFFFu) {
        *value = 0xFFFFFFFFu;
    } else {
        uint32_t magnitude = static_cast<uint32_t>(number.magnitude);
        *value = number.negative ? 0u - magnitude : magnitude;
    }
    return true;
}

uint32_t ParseHexLiteral(const char* text) {
    if (!text || strnlen(text, 11) != 10 || !HasHexPrefix(text)) return HexNotSet;
    uint32_t value;
    return HexStringToUInt(text + 2, &value) ? value : HexNotSet;
}

void ForEachListItem(const char* text, const std::function<void(const char* item)>& onItem) {
    if (!text) return;
    const char* start = text;
    for (const char* p = text; *p; ++p) {
        if (*p != ';') continue;
        size_t length = static_cast<size_t>(p - start);
        if (length <= ListItemMaxLength) {
            char item[ListItemMaxLength + 1];
            std::memcpy(item, start, length);
            item[length] = '\0';
            onItem(item);
        }
        start = p + 1;
    }
}

void ParseHexIdList(const char* text, std::vector<uint32_t>& list) {
    ForEachListItem(text, [&list](const char* item) {
        uint32_t id;
        if (!HexStringToUInt(item, &id)) return;
        try {
            list.push_back(id);
        } catch (const std::bad_alloc&) {
            // this id is lost; the rest of the list is still read
        }
    });
    // Sorting once gives the ascending, duplicate-free list that inserting each id in turn
    // would give, without the quadratic cost on a very long list.
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
}

void ParseNameList(const char* text, std::vector<std::string>& names) {
    ForEachListItem(text, [&names](const char* item) {
        try {
            names.emplace_back(item);
        } catch (const std::bad_alloc&) {
            // this name is lost; the rest of the list is still read
        }
    });
}

int32_t ReadLong(const SettingsReader& reader, const char* section, const char* key, int32_t def) {
    return ParseLong(reader.GetValue(section, key, nullptr), def);
}

bool ReadBool(const SettingsReader& reader, const char* section, const char* key, bool def) {
    return ParseBool(reader.GetValue(section, key, nullptr), def);
}

const char* ReadText(const SettingsReader& reader, const char* section, const char* key,
                     const char* def) {
    return reader.GetValue(section, key, def);
}

uint32_t ReadHex32(const SettingsReader& reader, const char* section, const char* key) {
    return ParseHexLiteral(reader.GetValue(section, key, ""));
}

void AcceptKeys(const SettingsReader& reader, const char* section, const char* const* keys,
                size_t count) {
    for (size_t i = 0; i < count; ++i) (void)ReadText(reader, section, keys[i]);
}
