#include "settings/general.h"

#include <cstring>

std::string ProxyLib;
bool UseExtInterfaceOnly = false;
bool GetCurDirAtLoad = false;
char DefModuleName[DefModuleNameSize] = "";
bool InitMouse = true;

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
