#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "settings/settings_file.h"

// The value syntaxes of the settings file. The Parse functions are pure; the Read functions
// look the key up in a loaded reader and apply the matching Parse function.

// hex32 value meaning "not set"; also the bit pattern of an unset float.
constexpr uint32_t HexNotSet = 0xFFFFFFFFu;

// Longest item of a ';' list; longer items are skipped whole.
constexpr size_t ListItemMaxLength = 8;

// Signed 32-bit whole number, decimal or after a 0x / 0X prefix hexadecimal. def for NULL or
// empty text, for 64 characters or more, for a prefix with nothing after it and for any text
// with characters left after the number. Results beyond 32 bits clamp to INT32_MAX / INT32_MIN.
int32_t ParseLong(const char* text, int32_t def);

// Switch decided by the first character: 1 t y / 0 f n, or o followed by n / f. def otherwise.
bool ParseBool(const char* text, bool def);

// Hexadecimal item: leading blanks, optional sign, optional 0x, digits up to the first
// non-digit. A minus sign gives the two's complement; a value beyond 32 bits saturates at
// 0xFFFFFFFF. False, leaving value untouched, when no digit starts the item.
bool HexStringToUInt(const char* text, uint32_t* value);

// hex32 literal: exactly "0x" or "0X" and eight characters read as a hexadecimal item;
// HexNotSet for any other text and for eight characters that hold no number.
uint32_t ParseHexLiteral(const char* text);

// List rule: calls onItem with each item ended by ';', in order, skipping items of more than
// ListItemMaxLength characters. Text after the last ';' is not an item; ";;" makes an empty one.
void ForEachListItem(const char* text, const std::function<void(const char* item)>& onItem);

// Id list: the hexadecimal items of text added to list (empty, or already ascending and free
// of duplicates), which stays ascending and free of duplicates. Items that hold no number are
// skipped.
void ParseHexIdList(const char* text, std::vector<uint32_t>& list);

// Name list: every item of text appended to names as written, duplicates and empty items
// included.
void ParseNameList(const char* text, std::vector<std::string>& names);

// Readers of a key of a loaded file. A missing key reads as def (long, bool, text) or as
// HexNotSet (hex32).
int32_t ReadLong(const SettingsReader& reader, const char* section, const char* key, int32_t def);
bool ReadBool(const SettingsReader& reader, const char* section, const char* key, bool def);
const char* ReadText(const SettingsReader& reader, const char* section, const char* key,
                     const char* def = "");
uint32_t ReadHex32(const SettingsReader& reader, const char* section, const char* key);

// Keys that a section may hold without any effect (kept from older versions of the file):
// each is looked up like any other key and its value dropped.
void AcceptKeys(const SettingsReader& reader, const char* section, const char* const* keys,
                size_t count);
template <size_t N>
void AcceptKeys(const SettingsReader& reader, const char* section, const char* const (&keys)[N]) {
    AcceptKeys(reader, section, keys, N);
}
