/*
 * Holds the General section's scalar settings as globals and fills them from a loaded reader.
 * Tables pair a key's text with the address of its variable, and two template loops walk them,
 * passing the variable's present value as the fallback, so the initialisers below are the
 * defaults. ReadEntryKeys serves the library entry; ReadGameProfile and then ReadGeneralKeys serve
 * the settings load. The surface modes have a table and a reader to themselves, which lets them be
 * read again alone.
 */
#include "settings/general.h"

#include <cstring>

#include "settings/values.h"

std::string ProxyLib;
bool UseExtInterfaceOnly = false;
// Room for 499 characters and the terminator; empty also stands for a name that did not fit.
char DefModuleName[DefModuleNameSize] = "";
bool InitMouse = true;

std::string GameProfile;
int32_t ForceWidth = 0, ForceHeight = 0;
int32_t DepthForceWidth = 0, DepthForceHeight = 0;
int32_t BehaviorFlags = 0;
int32_t ForceRefRate = 0;
// The vertex and pixel defaults from here to DefPSConst2, and UseAsm, are also the fallbacks that
// shader sections take for their own keys, so they must be read before any shader section is.
int32_t DefVSSampler = 257, DefPSSampler = 13;  // D3DVERTEXTEXTURESAMPLER0; 13
int32_t DefVSViewSizeConst = -1, DefPSViewSizeConst = -1;
int32_t DefVSConst1 = -1, DefVSConst2 = -1, DefPSConst1 = -1, DefPSConst2 = -1;
bool UseAsm = true;
bool UseEndScene = true;
bool CalcMatrixOncePerFrame = false;
bool CalcTexCRCatUpdate = false;
bool UseAlternateCRC = false;
bool MakeWTexture = false;
bool CheckDepthResolution = false;
bool bCalcTexCRCatStart = false;
int32_t DepthWFormat = 114;  // D3DFMT_R32F
int32_t DepthGetDepthResFrom = 0;
int32_t DeptIsNilReg = -1;
int32_t ClearShaders = 0;
int32_t OverrideMethod = 0;
bool SkipSetScissorRect = false;
bool ResetCRCatReload = false;
int32_t SaveSettingsKey = 0x76;  // VK_F7
int32_t DefSurfaceCreationMode = 0;
int32_t DefRtCreationMode = 0;
int32_t DefDepthStencilSurfaceMode = 0;
int32_t DefSquareSurfaceMode = 0;

namespace {
// One table row: the key and the global that both supplies the fallback and receives the result.
struct LongKey {
    const char* key;
    int32_t* variable;
};
struct BoolKey {
    const char* key;
    bool* variable;
};

// A new numeric setting needs a row here besides its global; without one the variable keeps its
// initial value whatever the file says.
const LongKey SettingsLoadLongKeys[] = {
    {"ForceWidth", &ForceWidth},
    {"ForceHeight", &ForceHeight},
    {"DepthForceWidth", &DepthForceWidth},
    {"DepthForceHeight", &DepthForceHeight},
    {"BehaviorFlags", &BehaviorFlags},
    {"ForceRefRate", &ForceRefRate},
    {"DefVSSampler", &DefVSSampler},
    {"DefPSSampler", &DefPSSampler},
    {"DefVSViewSizeConst", &DefVSViewSizeConst},
    {"DefPSViewSizeConst", &DefPSViewSizeConst},
    {"DefVSConst1", &DefVSConst1},
    {"DefVSConst2", &DefVSConst2},
    {"DefPSConst1", &DefPSConst1},
    {"DefPSConst2", &DefPSConst2},
    {"DepthWFormat", &DepthWFormat},
    {"DepthGetDepthResFrom", &DepthGetDepthResFrom},
    {"DeptIsNilReg", &DeptIsNilReg},
    {"ClearShaders", &ClearShaders},
    {"OverrideMethod", &OverrideMethod},
    {"SaveSettingsKey", &SaveSettingsKey},
};

const BoolKey SettingsLoadBoolKeys[] = {
    {"UseAsm", &UseAsm},
    {"UseEndScene", &UseEndScene},
    {"CalcMatrixOncePerFrame", &CalcMatrixOncePerFrame},
    {"CalcTexCRCatUpdate", &CalcTexCRCatUpdate},
    {"UseAlternateCRC", &UseAlternateCRC},
    {"MakeWTexture", &MakeWTexture},
    {"CheckDepthResolution", &CheckDepthResolution},
    {"bCalcTexCRCatStart", &bCalcTexCRCatStart},
    {"SkipSetScissorRect", &SkipSetScissorRect},
    {"ResetCRCatReload", &ResetCRCatReload},
    {"InitMouse", &InitMouse},  // the value read at load is the default
};

// Kept out of SettingsLoadLongKeys so that these modes can be read again without touching another
// setting.
const LongKey DefaultSurfaceModeKeys[] = {
    {"DefSurfaceCreationMode", &DefSurfaceCreationMode},
    {"DefRtCreationMode", &DefRtCreationMode},
    {"DefDepthStencilSurfaceMode", &DefDepthStencilSurfaceMode},
    {"DefSquareSurfaceMode", &DefSquareSurfaceMode},
};

// Keys of older versions, still accepted in the file; they change nothing.
const char* const EntryKeysWithoutEffect[] = {"ProfileName", "UseDefinedModuleOnly"};
const char* const SettingsLoadKeysWithoutEffect[] = {
    "PSPREVKEY", "PSNEXTKEY", "PSSAVEKEY", "VSPREVKEY", "VSNEXTKEY", "VSSAVEKEY",
    "PSADDTOSKIPLSTKEY", "PSCLRSKIPLSTKEY", "PSRMFROMSKIPLSTKEY",
    "VSADDTOSKIPLSTKEY", "VSCLRSKIPLSTKEY", "VSRMFROMSKIPLSTKEY",
    "RELOADSHADERSKEY", "SHOWTEXTKEY", "SHOWINFOKEY",
    "Preset1Key", "Preset2Key", "Preset3Key", "Preset4Key", "Preset5Key",
    "Preset6Key", "Preset7Key", "Preset8Key", "Preset9Key",
    "PrevTexKey", "NextTexKey", "TexToMonoKey", "TexToStereoKey",
    "SaveTextureLogKey", "ReloadTexturesListKey", "DefPSIdxConst", "DefVSIdxConst",
    "DumpAll", "UseRenderedShaders", "StartDump", "DefPreset", "ShowShaderPairs",
    "UseStdInterface",
};

// N is deduced from the table passed, so a row can be added without changing a count.
template <size_t N>
void ReadLongKeys(const SettingsReader& reader, const LongKey (&keys)[N]) {
    // At a repeated read, a key that has gone from the file keeps the value read before, not the
    // initial one: a mode read as 2 stays 2 and does not return to 0.
    for (const LongKey& k : keys) {
        *k.variable = ReadLong(reader, GeneralSection, k.key, *k.variable);
    }
}

template <size_t N>
void ReadBoolKeys(const SettingsReader& reader, const BoolKey (&keys)[N]) {
    for (const BoolKey& k : keys) {
        *k.variable = ReadBool(reader, GeneralSection, k.key, *k.variable);
    }
}
}  // namespace

// The flags fall back to their current values; the two text keys are given no fallback and take
// what ReadText returns.
void ReadEntryKeys(const SettingsReader& reader) {
    ProxyLib = ReadText(reader, GeneralSection, "ProxyLib");
    UseExtInterfaceOnly =
        ReadBool(reader, GeneralSection, "UseExtInterfaceOnly", UseExtInterfaceOnly);
    GetCurDirAtLoad = ReadBool(reader, GeneralSection, "GetCurDirAtLoad", GetCurDirAtLoad);
    const char* module = ReadText(reader, GeneralSection, "DefModuleName");
    size_t length = std::strlen(module);
    // The strict comparison leaves room for the terminator: 499 characters pass and 500 bytes are
    // copied, while 500 characters are refused.
    if (length < sizeof DefModuleName) {
        std::memcpy(DefModuleName, module, length + 1);
    } else {
        DefModuleName[0] = '\0';  // a cut name could match some other module
    }
    // The first of two reads: ReadGeneralKeys reads the key again with this result as its
    // fallback.
    InitMouse = ReadBool(reader, GeneralSection, "InitMouse", InitMouse);
    AcceptKeys(reader, GeneralSection, EntryKeysWithoutEffect);
}

void ReadGameProfile(const SettingsReader& reader) {
    GameProfile = ReadText(reader, GeneralSection, "GameProfile");
}

// No variable is in two of the tables, so the order of these reads does not affect the result.
void ReadGeneralKeys(const SettingsReader& reader) {
    ReadLongKeys(reader, SettingsLoadLongKeys);
    ReadBoolKeys(reader, SettingsLoadBoolKeys);
    ReadDefaultSurfaceModes(reader);
    AcceptKeys(reader, GeneralSection, SettingsLoadKeysWithoutEffect);
}

void ReadDefaultSurfaceModes(const SettingsReader& reader) {
    ReadLongKeys(reader, DefaultSurfaceModeKeys);
}
