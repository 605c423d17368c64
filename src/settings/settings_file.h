#pragma once
#include <SimpleIni.h>

// The settings file's own name.
constexpr const char* SettingsFileName = "DX9Settings.ini";

// The reader every part of the system uses: case-insensitive sections and keys, 8-bit text,
// SimpleIni's default options.
using SettingsReader = CSimpleIniA;

// Opens path with mode "rb" and loads it into reader. True only when the file opened and the
// load reported success; a NULL path (one that did not fit its buffer) counts as not opening.
bool LoadSettingsFile(SettingsReader& reader, const char* path);
