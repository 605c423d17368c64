/*
 * Checks which [General] keys reach which global variables through the entry read, the settings
 * load, the reset read and LoadSettings as a whole. The tables pair a key with its variable and
 * default, and they serve three times: to write the input text, to check the results and to put
 * the variables back. These variables belong to the whole process, so a test that changes them
 * needs the GeneralKeys fixture. The reads take a variable's current value as the fallback for a
 * number or switch, so the order of reads matters.
 */
#include "settings/general.h"

#include <gtest/gtest.h>

#include <string>

#include "core/library_entry.h"
#include "base/load_directory.h"
#include "settings/direct_input.h"
#include "core/load_settings.h"
#include "temp_dir.h"

namespace {
// variable points at the live global, and def has to equal its initial value:
// DefaultsBeforeAnyRead compares the two, and TearDown assigns def after each test.
struct LongGlobal { const char* key; int32_t* variable; int32_t def; };
struct BoolGlobal { const char* key; bool* variable; bool def; };

// The keys the settings load reads, with the defaults they hold before any file is read.
const LongGlobal LoadLongs[] = {
    {"ForceWidth", &ForceWidth, 0},
    {"ForceHeight", &ForceHeight, 0},
    {"DepthForceWidth", &DepthForceWidth, 0},
    {"DepthForceHeight", &DepthForceHeight, 0},
    {"BehaviorFlags", &BehaviorFlags, 0},
    {"ForceRefRate", &ForceRefRate, 0},
    {"DefVSSampler", &DefVSSampler, 257},
    {"DefPSSampler", &DefPSSampler, 13},
    {"DefVSViewSizeConst", &DefVSViewSizeConst, -1},
    {"DefPSViewSizeConst", &DefPSViewSizeConst, -1},
    {"DefVSConst1", &DefVSConst1, -1},
    {"DefVSConst2", &DefVSConst2, -1},
    {"DefPSConst1", &DefPSConst1, -1},
    {"DefPSConst2", &DefPSConst2, -1},
    {"DepthWFormat", &DepthWFormat, 114},
    {"DepthGetDepthResFrom", &DepthGetDepthResFrom, 0},
    {"DeptIsNilReg", &DeptIsNilReg, -1},
    {"ClearShaders", &ClearShaders, 0},
    {"OverrideMethod", &OverrideMethod, 0},
    {"SaveSettingsKey", &SaveSettingsKey, 118},
};
// Kept apart from LoadLongs because ReadDefaultSurfaceModes reads these alone, while
// ReadGeneralKeys reads both tables.
const LongGlobal SurfaceModes[] = {
    {"DefSurfaceCreationMode", &DefSurfaceCreationMode, 0},
    {"DefRtCreationMode", &DefRtCreationMode, 0},
    {"DefDepthStencilSurfaceMode", &DefDepthStencilSurfaceMode, 0},
    {"DefSquareSurfaceMode", &DefSquareSurfaceMode, 0},
};
// InitMouse is not in this table although ReadGeneralKeys reads it: EntryReadsOnlyItsKeys changes
// it and then expects this whole table at its defaults.
const BoolGlobal LoadBools[] = {
    {"UseAsm", &UseAsm, true},
    {"UseEndScene", &UseEndScene, true},
    {"CalcMatrixOncePerFrame", &CalcMatrixOncePerFrame, false},
    {"CalcTexCRCatUpdate", &CalcTexCRCatUpdate, false},
    {"UseAlternateCRC", &UseAlternateCRC, false},
    {"MakeWTexture", &MakeWTexture, false},
    {"CheckDepthResolution", &CheckDepthResolution, false},
    {"bCalcTexCRCatStart", &bCalcTexCRCatStart, false},
    {"SkipSetScissorRect", &SkipSetScissorRect, false},
    {"ResetCRCatReload", &ResetCRCatReload, false},
};
// The entry point's switches; InitMouse is read by both.
const BoolGlobal EntryBools[] = {
    {"UseExtInterfaceOnly", &UseExtInterfaceOnly, false},
    {"GetCurDirAtLoad", &GetCurDirAtLoad, false},
    {"InitMouse", &InitMouse, true},
};

// Keys that may stand in a settings file without changing a variable of the tables above,
// ProxyLib, GameProfile or DefModuleName.
const char* const KeysWithoutEffect[] = {
    "ProfileName", "UseDefinedModuleOnly",
    "PSPREVKEY", "PSNEXTKEY", "PSSAVEKEY", "VSPREVKEY", "VSNEXTKEY", "VSSAVEKEY",
    "PSADDTOSKIPLSTKEY", "PSCLRSKIPLSTKEY", "PSRMFROMSKIPLSTKEY", "VSADDTOSKIPLSTKEY",
    "VSCLRSKIPLSTKEY", "VSRMFROMSKIPLSTKEY", "RELOADSHADERSKEY", "SHOWTEXTKEY", "SHOWINFOKEY",
    "Preset1Key", "Preset2Key", "Preset3Key", "Preset4Key", "Preset5Key", "Preset6Key",
    "Preset7Key", "Preset8Key", "Preset9Key", "PrevTexKey", "NextTexKey", "TexToMonoKey",
    "TexToStereoKey", "SaveTextureLogKey", "ReloadTexturesListKey", "DefPSIdxConst",
    "DefVSIdxConst", "DumpAll", "UseRenderedShaders", "StartDump", "DefPreset",
    "ShowShaderPairs", "UseStdInterface",
};

// Entry keys with values other than their defaults.
const char* const EntryLines =
    "ProxyLib = proxy.dll\n"
    "UseExtInterfaceOnly = 1\n"
    "GetCurDirAtLoad = 1\n"
    "DefModuleName = Game.exe\n"
    "InitMouse = 0\n";

// Every key of the settings load with a value other than its default: long keys get
// 1000 plus their place in the table, so that a value read into the wrong variable shows.
std::string LoadLines() {
    std::string lines = "GameProfile = My Game\n";
    // The count runs on across both tables: LoadLongs gets 1000 to 1019 and SurfaceModes 1020 to
    // 1023. A test that checks the values has to walk the tables in this same order.
    int place = 0;
    auto addLong = [&](const LongGlobal& g) {
        lines += std::string(g.key) + " = " + std::to_string(1000 + place++) + "\n";
    };
    for (const LongGlobal& g : LoadLongs) addLong(g);
    for (const LongGlobal& g : SurfaceModes) addLong(g);
    for (const BoolGlobal& g : LoadBools) {
        // A switch gets the opposite of its default, so UseAsm, which is on, is written as 0.
        lines += std::string(g.key) + (g.def ? " = 0\n" : " = 1\n");
    }
    return lines;
}

// Parses text from memory, without a file. A failed ASSERT leaves only this helper, so the calling
// test goes on with whatever the reader holds.
void Load(SettingsReader& reader, const std::string& text) {
    ASSERT_EQ(reader.LoadData(text.c_str(), text.size()), SI_OK);
}

// There is no SetUp: a test starts from what the program or the last TearDown left. That lets
// DefaultsBeforeAnyRead see the initial values when it runs first.
class GeneralKeys : public ::testing::Test {
protected:
    void TearDown() override {
        for (const LongGlobal& g : LoadLongs) *g.variable = g.def;
        for (const LongGlobal& g : SurfaceModes) *g.variable = g.def;
        for (const BoolGlobal& g : LoadBools) *g.variable = g.def;
        for (const BoolGlobal& g : EntryBools) *g.variable = g.def;
        ProxyLib.clear();
        GameProfile.clear();
        // A NUL in the first place makes the buffer an empty C string. The remembered folder is
        // emptied too, so that it cannot serve a later test.
        DefModuleName[0] = '\0';
        LoadDirectory[0] = '\0';
    }

    static void ExpectLoadKeysAtDefaults() {
        // EXPECT goes on after a mismatch, so one run names each key that is off its default.
        for (const LongGlobal& g : LoadLongs) EXPECT_EQ(*g.variable, g.def) << g.key;
        for (const LongGlobal& g : SurfaceModes) EXPECT_EQ(*g.variable, g.def) << g.key;
        for (const BoolGlobal& g : LoadBools) EXPECT_EQ(*g.variable, g.def) << g.key;
        EXPECT_EQ(GameProfile, "");
    }

    static void ExpectEntryKeysAtDefaults() {
        for (const BoolGlobal& g : EntryBools) EXPECT_EQ(*g.variable, g.def) << g.key;
        EXPECT_EQ(ProxyLib, "");
        EXPECT_STREQ(DefModuleName, "");
    }
};

TEST_F(GeneralKeys, DefaultsBeforeAnyRead) {
    ExpectLoadKeysAtDefaults();
    ExpectEntryKeysAtDefaults();
}

TEST_F(GeneralKeys, SettingsLoadReadsItsKeysAndNotTheEntryKeys) {
    SettingsReader reader;
    // Both groups of keys stand in one section with values other than their defaults, so a read
    // that took a key of the other group would show.
    Load(reader, "[General]\n" + std::string(EntryLines) + LoadLines());
    ReadGameProfile(reader);
    ReadGeneralKeys(reader);
    int place = 0;
    // The same walk as in LoadLines: the first entry, ForceWidth, expects 1000 and the first
    // surface mode 1020.
    for (const LongGlobal& g : LoadLongs) EXPECT_EQ(*g.variable, 1000 + place++) << g.key;
    for (const LongGlobal& g : SurfaceModes) EXPECT_EQ(*g.variable, 1000 + place++) << g.key;
    for (const BoolGlobal& g : LoadBools) EXPECT_EQ(*g.variable, !g.def) << g.key;
    EXPECT_EQ(GameProfile, "My Game");
    EXPECT_FALSE(InitMouse);  // read again here
    // The text sets this and the next switch to 1, so false means that the settings load passed
    // them over.
    EXPECT_FALSE(UseExtInterfaceOnly);
    EXPECT_FALSE(GetCurDirAtLoad);
    EXPECT_EQ(ProxyLib, "");
    EXPECT_STREQ(DefModuleName, "");
}

TEST_F(GeneralKeys, EntryReadsOnlyItsKeys) {
    SettingsReader reader;
    Load(reader, "[General]\n" + std::string(EntryLines) + LoadLines());
    ReadEntryKeys(reader);
    EXPECT_EQ(ProxyLib, "proxy.dll");
    EXPECT_TRUE(UseExtInterfaceOnly);
    EXPECT_TRUE(GetCurDirAtLoad);
    EXPECT_STREQ(DefModuleName, "Game.exe");
    EXPECT_FALSE(InitMouse);
    // The text also holds LoadLines, so defaults here show that the entry read left those keys
    // alone.
    ExpectLoadKeysAtDefaults();
}

TEST_F(GeneralKeys, InitMouseReadAtLoadIsTheDefaultOfTheSecondRead) {
    SettingsReader entry;
    Load(entry, "[General]\nInitMouse = off\n");
    ReadEntryKeys(entry);
    EXPECT_FALSE(InitMouse);
    SettingsReader without;
    Load(without, "[General]\nForceWidth = 1\n");
    // The text has no InitMouse, and the variable stays false from the entry read instead of going
    // back to its initial true. A key that is present, as in the third text, still wins.
    ReadGeneralKeys(without);
    EXPECT_FALSE(InitMouse);
    SettingsReader with;
    Load(with, "[General]\nInitMouse = yes\n");
    ReadGeneralKeys(with);
    EXPECT_TRUE(InitMouse);
}

TEST_F(GeneralKeys, RefusedOrMissingValuesKeepTheCurrentValue) {
    struct Case { const char* line; int32_t refreshRate; bool useEndScene; };
    // 0x3C is 3 * 16 + 12 = 60, so decimal and hexadecimal give the same rate. "60Hz" is refused
    // as a whole, not cut to 60, and an empty value is treated like a missing key.
    const Case cases[] = {
        {"ForceRefRate = 60", 60, true},
        {"ForceRefRate = 0x3C", 60, true},
        {"ForceRefRate = sixty", 25, true},
        {"ForceRefRate = 60Hz", 25, true},
        {"ForceRefRate =", 25, true},
        {"UseEndScene = off", 25, false},
        {"UseEndScene = maybe", 25, true},
        {"UseEndScene =", 25, true},
        {"", 25, true},
    };
    for (const Case& c : cases) {
        ForceRefRate = 25;  // the current value, not the default, is what a refused value keeps
        UseEndScene = true;
        SettingsReader reader;
        Load(reader, "[General]\n" + std::string(c.line) + "\n");
        ReadGeneralKeys(reader);
        EXPECT_EQ(ForceRefRate, c.refreshRate) << c.line;
        EXPECT_EQ(UseEndScene, c.useEndScene) << c.line;
    }
}

TEST_F(GeneralKeys, SectionAndKeysFoundWithoutRegardToCase) {
    SettingsReader reader;
    Load(reader,
         "[GENERAL]\n"
         "forcewidth = 800\n"
         "FORCEHEIGHT = 600\n"
         "bcalctexcrcatstart = true\n"
         "deptisnilreg = 3\n"
         "defmodulename = game.exe\n");
    // DefModuleName comes from the entry read and the other four keys from the general read, so
    // the test needs both.
    ReadEntryKeys(reader);
    ReadGeneralKeys(reader);
    EXPECT_EQ(ForceWidth, 800);
    EXPECT_EQ(ForceHeight, 600);
    EXPECT_TRUE(bCalcTexCRCatStart);
    EXPECT_EQ(DeptIsNilReg, 3);
    EXPECT_STREQ(DefModuleName, "game.exe");
}

TEST_F(GeneralKeys, KeysWithoutEffectChangeNothing) {
    // Several values are tried because one alone could equal a default: 0 would not show in a
    // variable that is already 0, but 1 would.
    for (const char* value : {"1", "0", "0x10", "-1", "on", "text"}) {
        std::string text = "[General]\n";
        for (const char* key : KeysWithoutEffect) text += std::string(key) + " = " + value + "\n";
        SettingsReader reader;
        Load(reader, text);
        ReadEntryKeys(reader);
        ReadGameProfile(reader);
        ReadGeneralKeys(reader);
        ExpectLoadKeysAtDefaults();
        ExpectEntryKeysAtDefaults();
    }
}

TEST_F(GeneralKeys, ResetReadsOnlyTheFourSurfaceModes) {
    // Neither value is the default 0, so a mode that is kept can be told from one that is reset to
    // its default.
    DefRtCreationMode = 2;
    DefSquareSurfaceMode = 1;
    SettingsReader reader;
    Load(reader,
         "[General]\n"
         "ForceWidth = 640\n"
         "UseAsm = 0\n"
         "DefSurfaceCreationMode = 1\n"
         "DefRtCreationMode = bad\n"
         "DefDepthStencilSurfaceMode = 0x2\n");
    ReadDefaultSurfaceModes(reader);
    EXPECT_EQ(DefSurfaceCreationMode, 1);
    EXPECT_EQ(DefRtCreationMode, 2);     // refused: the current value stays
    EXPECT_EQ(DefDepthStencilSurfaceMode, 2);
    EXPECT_EQ(DefSquareSurfaceMode, 1);  // missing: the current value stays
    for (const LongGlobal& g : LoadLongs) EXPECT_EQ(*g.variable, g.def) << g.key;
    for (const BoolGlobal& g : LoadBools) EXPECT_EQ(*g.variable, g.def) << g.key;
}

TEST_F(GeneralKeys, DefModuleNameMustFitItsBuffer) {
    // 499 characters and the closing NUL take 500 bytes, the longest name that is accepted.
    const std::string fits(499, 'm');
    SettingsReader reader;
    Load(reader, "[General]\nDefModuleName = " + fits + "\n");
    ReadEntryKeys(reader);
    EXPECT_EQ(std::string(DefModuleName), fits);

    SettingsReader tooLong;
    Load(tooLong, "[General]\nDefModuleName = " + fits + "m\n");
    // DefModuleName still holds the 499 characters of the first read. Unlike a refused number,
    // which keeps the current value, a name that is too long empties it.
    ReadEntryKeys(tooLong);
    EXPECT_STREQ(DefModuleName, "");  // a cut name could match some other module
}

TEST_F(GeneralKeys, LoadSettingsWithoutAFileLeavesEveryDefault) {
    TempDir empty;
    // Declared after the folder and so destroyed before it, which matters because Windows does not
    // remove a directory while it is a process's current one.
    CurrentDir inEmpty(empty.Path());
    DllInstance = GetModuleHandleA(nullptr);
    LoadSettings();
    ExpectLoadKeysAtDefaults();
    EXPECT_NE(DirectInput, nullptr);  // made whether or not the file loads

    TempDir folder;
    // Here the name of the settings file exists but belongs to a folder, so opening it fails,
    // which must end like a missing file.
    folder.MakeDir(SettingsFileName);
    CurrentDir inFolder(folder.Path());
    LoadSettings();
    ExpectLoadKeysAtDefaults();
}

TEST_F(GeneralKeys, LoadSettingsWithAFileThatDoesNotLoadLeavesEveryDefault) {
    TempDir dir;
    // The start of the file gives each key of the settings load a value other than its default, so
    // even a partial read of the refused file would show.
    dir.WriteSized(SettingsFileName, "[General]\n" + LoadLines(), 3LL << 30);
    CurrentDir inDir(dir.Path());
    LoadSettings();
    ExpectLoadKeysAtDefaults();
}

TEST_F(GeneralKeys, LoadSettingsFollowsTheLoadDirectoryRule) {
    TempDir atLoad, later;
    atLoad.Write(SettingsFileName, "[General]\nForceWidth = 111\nGameProfile = at load\n");
    later.Write(SettingsFileName, "[General]\nForceWidth = 222\nGameProfile = later\n");

    {
        // With the rule on, the folder current at load serves, whatever is current later.
        CurrentDir first(atLoad.Path());
        GetCurDirAtLoad = true;
        // Has to run while the first folder is current and before the move to the second; after
        // that move the two folders differ, and 111 can only come from the remembered one.
        RememberLoadDirectory();
        CurrentDir second(later.Path());
        LoadSettings();
        EXPECT_EQ(ForceWidth, 111);
        EXPECT_EQ(GameProfile, "at load");
    }
    {
        // With it off, the folder current at the time of the load serves.
        ForceWidth = 0;
        // RememberLoadDirectory is not called again and nothing clears what it stored, so the
        // switch alone has to bring the current folder back into use.
        GetCurDirAtLoad = false;
        CurrentDir current(later.Path());
        LoadSettings();
        EXPECT_EQ(ForceWidth, 222);
        EXPECT_EQ(GameProfile, "later");
    }
}
}  // namespace
