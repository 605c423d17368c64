// The full settings load: what it builds from the settings file and the override folders.
#include "core/load_settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/crc32.h"
#include "base/load_directory.h"
#include "core/library_entry.h"
#include "records/override_records.h"
#include "records/rule_records.h"
#include "render/frame_work.h"
#include "settings/direct_input.h"
#include "settings/general.h"
#include "stereo/presets.h"
#include "temp_dir.h"

namespace {
// A game folder with the two override folders.
struct GameFolder {
    // The folder name gives a template its identity: 1A2B3C4D.txt becomes the record with Crc
    // 0x1A2B3C4D. The helpers below therefore write no more than a version line as the content.
    TempDir dir;
    GameFolder() {
        dir.MakeDir("ShaderOverride");
        dir.MakeDir("ShaderOverride\\VertexShaders");
        dir.MakeDir("ShaderOverride\\PixelShaders");
    }
    void Vertex(const char* name) { dir.Write(std::string("ShaderOverride\\VertexShaders\\") + name, "vs_2_0\n"); }
    void Pixel(const char* name) { dir.Write(std::string("ShaderOverride\\PixelShaders\\") + name, "ps_2_0\n"); }
    void Settings(const std::string& text) { dir.Write(SettingsFileName, text); }
};

class SettingsLoad : public ::testing::Test {
protected:
    // With a null argument GetModuleHandleA returns the handle of the running executable, so
    // DllInstance holds a valid module handle before LoadSettings runs.
    void SetUp() override { DllInstance = GetModuleHandleA(nullptr); }
    // LoadSettings writes its results into globals, so they have to be put back by hand. Without
    // this, the DefPSSampler of 3 from one test's [General] section would still be in place for
    // the next test, which may expect 13.
    void TearDown() override {
        DefVSSampler = 257;
        DefPSSampler = 13;
        DefPSViewSizeConst = -1;
        UseAsm = true;
        GetCurDirAtLoad = false;
        LoadDirectory[0] = '\0';
        DestroyTemplates(VertexShaderTemplates);
        DestroyTemplates(PixelShaderTemplates);
        FreeGroupRecords();
        DefaultGroup = GroupRecord();
        // Assigning a fresh GroupRecord overwrites the Id as well, so 0xFF is set after it. A load
        // keeps this Id, as the check on DefaultGroup shows.
        DefaultGroup.Id = 0xFF;
        ReleaseDirectInputObject();
    }
};

// The globals are first filled with wrong values, so each check after the load can pass only if
// LoadSettings itself reset or built the value.
TEST_F(SettingsLoad, WithoutAFileEveryOverrideFileStillBecomesATemplateWithTheDefaults) {
    GameFolder game;
    game.Vertex("1A2B3C4D.txt");
    game.Pixel("00000010.txt");
    game.Pixel("00000011.txt");
    CurrentDir inGame(game.dir.Path());

    // What an earlier load left: live records (not destroyed by the load), odd preset values.
    ShaderOverrideRecord live(nullptr, 0, 0, 0, "live", true);
    // Both lists point at the same object on the stack. A load that deleted the entries instead of
    // just emptying the lists would free memory that never came from the heap, and do so twice.
    VertexShaderRecords.push_back(&live);
    PixelShaderRecords.push_back(&live);
    SavedDrawPreset.Const[3] = 5;
    SavedDrawPreset.UseSepSettings = true;
    DefaultPreset.Const[0] = 7;
    // Entry 1 of the standard CRC-32 table is 0x77073096, so after this wipe the check below
    // proves that the load fills the table.
    std::memset(Crc32Table, 0, sizeof Crc32Table);
    ReleaseDirectInputObject();

    LoadSettings();

    EXPECT_TRUE(VertexShaderRecords.empty());
    EXPECT_TRUE(PixelShaderRecords.empty());
    EXPECT_NE(DirectInput, nullptr);
    EXPECT_EQ(Crc32Table[1], 0x77073096u);
    for (uint32_t value : SavedDrawPreset.Const) EXPECT_EQ(value, 0xFFFFFFFFu);
    EXPECT_EQ(SavedDrawPreset.Convergence, 0xFFFFFFFFu);
    EXPECT_EQ(SavedDrawPreset.Separation, 0xFFFFFFFFu);
    EXPECT_FALSE(SavedDrawPreset.UseSepSettings);
    // The two presets are reset differently: the constants of SavedDrawPreset get all bits set,
    // while those of DefaultPreset become 0, including the 7 written above. Convergence has all
    // bits set in both.
    for (uint32_t value : DefaultPreset.Const) EXPECT_EQ(value, 0u);
    EXPECT_EQ(DefaultPreset.Convergence, 0xFFFFFFFFu);

    ASSERT_EQ(VertexShaderTemplates.size(), 1u);
    const ShaderOverrideRecord& vs = *VertexShaderTemplates[0];
    // No load directory is remembered here, so the path stays relative to the current directory
    // and starts with ".\".
    EXPECT_STREQ(vs.Path, ".\\ShaderOverride\\VertexShaders\\1A2B3C4D.txt");
    EXPECT_EQ(vs.Crc, 0x1A2B3C4Du);
    EXPECT_EQ(vs.DefSampler, 257);
    EXPECT_EQ(vs.DefViewSizeConst, -1);
    EXPECT_TRUE(vs.UseAsm);
    ASSERT_EQ(PixelShaderTemplates.size(), 2u);
    for (const ShaderOverrideRecord* ps : PixelShaderTemplates) {
        EXPECT_EQ(ps->DefSampler, 13);
        EXPECT_EQ(ps->UseDefinedOnly, true);
        EXPECT_EQ(ps->ValNotDefined, 1);
    }

    // The built-in templates are reached through their own pointers and are not in the lists,
    // whose sizes above match the files exactly. Their Crc is 0 even where the Id is FFFFFFFF.
    struct BuiltIn { ShaderOverrideRecord* record; const char* path; const char* id; };
    for (const BuiltIn& b : {BuiltIn{AutoVSTemplate, "AUTO", "00000000"}, BuiltIn{AutoPSTemplate, "AUTO", "00000000"},
                             BuiltIn{DAutoPSTemplate, "DAUTO", "FFFFFFFF"}}) {
        ASSERT_NE(b.record, nullptr) << b.path;
        EXPECT_STREQ(b.record->Path, b.path);
        EXPECT_STREQ(b.record->Id, b.id);
        EXPECT_EQ(b.record->Crc, 0u);
        EXPECT_TRUE(b.record->UseAsm);
    }
}

TEST_F(SettingsLoad, TheFileGivesTheDefaultsOfEveryTemplateAndItsOwnSection) {
    GameFolder game;
    game.Vertex("1A2B3C4D.txt");
    game.Vertex("00000005.txt");
    game.Pixel("00000010.txt");
    // [General] changes the defaults for both kinds, and a section named after the kind and the Id
    // then overrides them for one template. Case does not matter: [VS1a2b3c4d] serves
    // 1A2B3C4D.txt.
    game.Settings(
        "[General]\n"
        "DefPSSampler = 3\n"
        "DefPSViewSizeConst = 12\n"
        "UseAsm = 0\n"
        "[GPDEF]\n"
        "Const1Reg = 20\n"
        "Const1X = 0x3F800000\n"
        "[VS1a2b3c4d]\n"
        "DefVSSampler = 2\n"
        "UseAsm = 1\n"
        "[PS00000000]\n"
        "DefPSSampler = 6\n"
        "[PSFFFFFFFF]\n"
        "DefPSSampler = 7\n");
    CurrentDir inGame(game.dir.Path());
    LoadSettings();

    ASSERT_EQ(VertexShaderTemplates.size(), 2u);
    for (const ShaderOverrideRecord* vs : VertexShaderTemplates) {
        // 00000005 has no section, so it keeps sampler 257 and takes UseAsm = 0 from [General];
        // 1A2B3C4D gets 2 and 1 from its own.
        bool ownSection = vs->Crc == 0x1A2B3C4Du;
        EXPECT_EQ(vs->DefSampler, ownSection ? 2 : 257) << vs->Id;
        EXPECT_EQ(vs->UseAsm, ownSection) << vs->Id;
    }
    ASSERT_EQ(PixelShaderTemplates.size(), 1u);
    EXPECT_EQ(PixelShaderTemplates[0]->DefSampler, 3);
    EXPECT_EQ(PixelShaderTemplates[0]->DefViewSizeConst, 12);
    EXPECT_FALSE(PixelShaderTemplates[0]->UseAsm);
    ASSERT_NE(AutoPSTemplate, nullptr);
    EXPECT_EQ(AutoPSTemplate->DefSampler, 6);
    EXPECT_EQ(DAutoPSTemplate->DefSampler, 7);
    // This template has the Id 00000000 too, but [PS00000000] must not reach it, because the
    // prefix keeps the kinds apart.
    EXPECT_EQ(AutoVSTemplate->DefSampler, 257);

    EXPECT_EQ(DefaultGroup.Id, 0xFFu);
    EXPECT_EQ(DefaultGroup.Const1Reg, 20);
    EXPECT_EQ(DefaultGroup.Const2Reg, -1);
    // The literal 0x3F800000 is taken as the bit pattern of a float, which is 1.0, and not as an
    // integer to convert.
    EXPECT_EQ(DefaultGroup.Const1X, 1.0f);
}

// The two folders differ in the sampler and in both file names, so a load that took any one of the
// three from the wrong folder would show.
TEST_F(SettingsLoad, TheLoadDirectoryServesTheFileAndBothFolders) {
    GameFolder atLoad, later;
    atLoad.Settings("[General]\nDefVSSampler = 9\n");
    atLoad.Vertex("0000000A.txt");
    atLoad.Pixel("0000000C.txt");
    later.Settings("[General]\nDefVSSampler = 4\n");
    later.Vertex("0000000B.txt");
    later.Pixel("0000000D.txt");

    CurrentDir first(atLoad.dir.Path());
    GetCurDirAtLoad = true;
    // This has to run while the first folder is current and after the flag is set; the later
    // change of directory must then have no effect.
    RememberLoadDirectory();
    CurrentDir second(later.dir.Path());  // the game moved on
    LoadSettings();

    ASSERT_EQ(VertexShaderTemplates.size(), 1u);
    EXPECT_EQ(VertexShaderTemplates[0]->Crc, 0xAu);
    EXPECT_EQ(VertexShaderTemplates[0]->DefSampler, 9);
    EXPECT_EQ(std::string(VertexShaderTemplates[0]->Path),
              atLoad.dir.PathOf("ShaderOverride\\VertexShaders\\0000000A.txt"));
    ASSERT_EQ(PixelShaderTemplates.size(), 1u);
    EXPECT_EQ(PixelShaderTemplates[0]->Crc, 0xCu);
}

TEST_F(SettingsLoad, ALaterLoadReplacesTheTemplatesAndGroups) {
    GameFolder game;
    game.Vertex("00000001.txt");
    game.Settings("[VS00000001]\nVBOffsetList = 1;\n[VB00000001.1]\nGroupsList = 5;\nPointsList = 1;\n");
    CurrentDir inGame(game.dir.Path());
    LoadSettings();
    // The second load must start from empty lists; if it appended, the counts below would be 2.
    LoadSettings();
    ASSERT_EQ(VertexShaderTemplates.size(), 1u);
    EXPECT_EQ(GroupRecordList.size(), 1u);
    ASSERT_EQ(VertexShaderTemplates[0]->VBRules.size(), 1u);
    ASSERT_EQ(VertexShaderTemplates[0]->VBRules[0]->Points.size(), 1u);
    // The point must refer to the group made by the second load. A pointer kept from the first one
    // would refer to a record that has since been replaced.
    EXPECT_EQ(VertexShaderTemplates[0]->VBRules[0]->Points[0]->Group, GroupRecordList[0]);
}
}  // namespace
