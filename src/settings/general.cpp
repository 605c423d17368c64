#include "settings/general.h"

#include <cstring>

std::string ProxyLib;
bool UseExtInterfaceOnly = false;
bool GetCurDirAtLoad = false;
char DefModuleName[DefModuleNameSize] = "";
bool InitMouse = true;

std::string GameProfile;
int32_t ForceWidth = 0, ForceHeight = 0;
int32_t DepthForceWidth = 0, DepthForceHeight = 0;
int32_t BehaviorFlags = 0;
int32_t ForceRefRate = 0;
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

void ReadEntryKeys(const SettingsReader& reader) {
    const char* section = "General";
    ProxyLib = reader.GetValue(section, "ProxyLib", "");
    UseExtInterfaceOnly = reader.GetBoolValue(section, "UseExtInterfaceOnly", UseExtInterfaceOnly);
    GetCurDirAtLoad = reader.GetBoolValue(section, "GetCurDirAtLoad", GetCurDirAtLoad);
    const char* module = reader.GetValue(section, "DefModuleName", "");
    size_t length = std::strlen(module);
    if (length < sizeof DefModuleName) {
        std::memcpy(DefModuleName, module, length + 1);
    } else {
        DefModuleName[0] = '\0';  // a cut name could match some other module
    }
    InitMouse = reader.GetBoolValue(section, "InitMouse", InitMouse);
    // Accepted for old files; they change nothing.
    (void)reader.GetValue(section, "ProfileName", "");
    (void)reader.GetBoolValue(section, "UseDefinedModuleOnly", false);
}
