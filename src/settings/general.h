#pragma once
#include <string>

#include "settings/settings_file.h"

// General keys that the library entry reads at load, from the current folder's settings file.
extern std::string ProxyLib;          // used only while attaching
extern bool UseExtInterfaceOnly;      // Direct3DCreate9Ex wraps only when set
extern bool GetCurDirAtLoad;          // the folder current at load serves every later file
constexpr int DefModuleNameSize = 500;
extern char DefModuleName[DefModuleNameSize];  // the module whose presence makes the target
extern bool InitMouse;                // read again by the settings load

// Reads the entry keys from a loaded reader; each keeps its current value when missing.
// A DefModuleName too long for its buffer is treated as empty.
void ReadEntryKeys(const SettingsReader& reader);
