// The settings load's calls of the stereo driver.
#include <gtest/gtest.h>

#include <string>

#include "base/load_directory.h"
#include "nvapi_standin.h"
#include "settings/general.h"
#include "core/load_settings.h"
#include "settings/settings_file.h"
#include "temp_dir.h"

TEST(SettingsLoadDriver, GameProfileNamesTheDefaultStereoProfile) {
    struct Case { const char* file; int called; const char* name; };
    const Case cases[] = {
        {"[General]\nGameProfile=My Game\n", 1, "My Game"},
        {"[General]\nGameProfile=None\n", 1, ""},  // "None" in any case passes an empty name
        {"[General]\nGameProfile=NONE\n", 1, ""},
        {"[General]\nGameProfile=none\n", 1, ""},
        {"[General]\nGameProfile=\n", -1, ""},     // empty: the driver's profile is left alone
        {"[General]\nForceWidth=1\n", -1, ""},     // absent
        {"", -1, ""},                               // no file at all
    };
    GetCurDirAtLoad = false;
    for (const Case& c : cases) {
        TempDir dir;
        if (*c.file) dir.Write(SettingsFileName, c.file);
        CurrentDir inDir(dir.Path());
        GameProfile.clear();
        Nv_Reset();
        LoadSettings();
        EXPECT_NE(Nv_FindCall("NvAPI_Initialize", 0), -1) << c.file;
        char name[64] = "";
        EXPECT_EQ(Nv_LastProfile(name, sizeof name), c.called) << c.file;
        if (c.called == 1) EXPECT_STREQ(name, c.name) << c.file;
    }
}
