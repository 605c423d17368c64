#pragma once
#include <cstdint>
#include <string>

#include "base/load_directory.h"
#include "settings/settings_file.h"

// Every scalar key of the settings file's General section, as a global named after its key
// and holding the key's default until the file is read.

// Read by the library entry at load, from the current folder's settings file.
extern std::string ProxyLib;          // used only while attaching
extern bool UseExtInterfaceOnly;      // Direct3DCreate9Ex wraps only when set
// GetCurDirAtLoad: with the load-directory rule (base/load_directory.h)
constexpr int DefModuleNameSize = 500;
extern char DefModuleName[DefModuleNameSize];  // the module whose presence makes the target
extern bool InitMouse;                // read again by the settings load

// Read by the settings load.
extern std::string GameProfile;
extern int32_t ForceWidth, ForceHeight;
extern int32_t DepthForceWidth, DepthForceHeight;
extern int32_t BehaviorFlags;
extern int32_t ForceRefRate;
extern int32_t DefVSSampler, DefPSSampler;
extern int32_t DefVSViewSizeConst, DefPSViewSizeConst;
extern int32_t DefVSConst1, DefVSConst2, DefPSConst1, DefPSConst2;
extern bool UseAsm;
extern bool UseEndScene;
extern bool CalcMatrixOncePerFrame;
extern bool CalcTexCRCatUpdate;
extern bool UseAlternateCRC;
extern bool MakeWTexture;
extern bool CheckDepthResolution;
extern bool bCalcTexCRCatStart;
extern int32_t DepthWFormat;
extern int32_t DepthGetDepthResFrom;
extern int32_t DeptIsNilReg;
extern int32_t ClearShaders;
extern int32_t OverrideMethod;
extern bool SkipSetScissorRect;
extern bool ResetCRCatReload;
extern int32_t SaveSettingsKey;
// Also read again at every Reset that finds the file.
extern int32_t DefSurfaceCreationMode;
extern int32_t DefRtCreationMode;
extern int32_t DefDepthStencilSurfaceMode;
extern int32_t DefSquareSurfaceMode;

// The section every key above lives in.
constexpr const char* GeneralSection = "General";

// Each reader below takes a loaded reader; a long or bool key that is missing, or whose text
// its syntax refuses, leaves its variable at its current value.

// The entry keys, read by the library entry at load. A DefModuleName too long for its buffer
// is treated as empty.
void ReadEntryKeys(const SettingsReader& reader);

// GameProfile, read by the settings load before the other keys.
void ReadGameProfile(const SettingsReader& reader);

// The scalar keys the settings load reads (all of the second group but GameProfile),
// InitMouse again and the four default surface modes included.
void ReadGeneralKeys(const SettingsReader& reader);

// The four default surface modes; also read again at every Reset that finds the file.
void ReadDefaultSurfaceModes(const SettingsReader& reader);
