#include "core/load_settings.h"

#include "base/crc32.h"
#include "base/load_directory.h"
#include "core/library_entry.h"
#include "records/rule_records.h"
#include "settings/direct_input.h"
#include "settings/general.h"
#include "settings/settings_file.h"

#include <cstring>
#include "stereo/stereo_driver.h"

namespace {
// The driver's default stereo profile from GameProfile; "None" names no profile at all.
void SetDefaultStereoProfile() {
    if (GameProfile.empty()) return;
    NvAPI_Stereo_SetDefaultProfile(_stricmp(GameProfile.c_str(), "None") == 0 ? "" : GameProfile.c_str());
}
}  // namespace

void LoadSettings() {
    CreateDirectInputObject(DllInstance);
    FreeGroupRecords();
    NvAPI_Initialize();
    BuildCrc32Table(Crc32Table);

    SettingsReader reader;
    if (LoadSettingsFile(reader, LoadDirPath(SettingsFileName))) {
        ReadGameProfile(reader);
        SetDefaultStereoProfile();
        ReadGeneralKeys(reader);
    }
}
