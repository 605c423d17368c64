/*
 * Sets up DirectInput, NvAPI and the CRC-32 table whether or not the file loads, then reads
 * GameProfile and the General scalars from it.
 */
#include "settings/load_settings.h"

#include "core/crc32.h"
#include "core/load_directory.h"
#include "settings/direct_input.h"
#include "settings/general.h"
#include "settings/settings_file.h"
#include "stereo/stereo_driver.h"

void LoadSettings() {
    CreateDirectInputObject();
    NvAPI_Initialize();
    BuildCrc32Table(Crc32Table);

    SettingsReader reader;
    if (LoadSettingsFile(reader, LoadDirPath(SettingsFileName))) {
        ReadGameProfile(reader);
        ReadGeneralKeys(reader);
    }
}
