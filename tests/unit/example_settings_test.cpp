// The example settings files of the release (docs/DX9Settings.example.ini, the showcase, and
// docs/DX9Settings.starter.ini, the file to start from; copied beside the test program by the
// build), read by the library entry's reader, the full settings load and the reads of a Reset:
// every value the showcase sets arrives in the record or global it names, and the starter names
// the game and leaves everything else at its default.
#include <gtest/gtest.h>

#include <cstring>
#include <list>
#include <string>
#include <vector>

#include "base/load_directory.h"
#include "beside_program.h"
#include "core/library_entry.h"
#include "core/load_settings.h"
#include "records/key_binding_record.h"
#include "records/override_records.h"
#include "records/rule_records.h"
#include "records/surface_mode_rule.h"
#include "saved_value.h"
#include "settings/direct_input.h"
#include "settings/general.h"
#include "settings/settings_file.h"
#include "settings/surface_rule_sections.h"
#include "temp_dir.h"
#include "word32.h"

namespace {
// The tests compare floats as 32-bit words, because this pattern read as a float is a NaN and
// would not even equal itself.
constexpr uint32_t NotSet = 0xFFFFFFFFu;
// Bit patterns of single-precision floats. One has the biased exponent 127, which gives
// 0x3F800000; Half has 126 and Two 128, while Three is Two with the top mantissa bit set.
constexpr uint32_t One = 0x3F800000u, Half = 0x3F000000u, Two = 0x40000000u, Three = 0x40400000u;
// MinusOne is One with the sign bit set. Fifty is 1.5625 x 32: exponent 127 + 5 = 132 and fraction
// 0.5625, which gives 0x42480000.
constexpr uint32_t MinusOne = 0xBF800000u, Four = 0x40800000u, Fifty = 0x42480000u;

// The General values the example sets, as it writes them.
struct LongValue { int32_t* variable; int32_t expected; };
// Both tables hold a pointer to the global, so one entry serves twice: SetUp spoils the variable
// through it before the load, and ExpectGeneralValues reads it back afterwards.
struct BoolValue { bool* variable; bool expected; };
// No entry may expect -7, the value SetUp writes first: such an entry would pass without the key
// being read.
const LongValue ExampleLongs[] = {
    {&DefVSSampler, 257},           {&DefPSSampler, 13},           {&DefVSViewSizeConst, -1},
    {&DefPSViewSizeConst, 220},     {&DefVSConst1, -1},            {&DefVSConst2, -1},
    {&DefPSConst1, 221},            {&DefPSConst2, 222},           {&DepthWFormat, 114},
    {&DepthGetDepthResFrom, 0},     {&DeptIsNilReg, 15},           {&OverrideMethod, 0},
    {&ClearShaders, 0},             {&SaveSettingsKey, 0x76},      {&DefSurfaceCreationMode, 0},
    {&DefRtCreationMode, 0},        {&DefDepthStencilSurfaceMode, 0}, {&DefSquareSurfaceMode, 2},
};
// SetUp sets each of these to the opposite of its expected value, so a key that is not read shows
// as a failure.
const BoolValue ExampleBools[] = {
    {&UseAsm, true},          {&UseEndScene, true},   {&CalcMatrixOncePerFrame, true},
    {&UseAlternateCRC, false}, {&MakeWTexture, true}, {&CheckDepthResolution, false},
    {&InitMouse, true},
};
// Entry keys, which the settings load does not read (InitMouse is read by both).
const BoolValue ExampleEntryBools[] = {{&UseExtInterfaceOnly, false}, {&GetCurDirAtLoad, false}};

// The starter sets no General value but DefModuleName (and UseExtInterfaceOnly to its default):
// every one of them takes the default the reference gives.
const LongValue StarterLongs[] = {
    {&ForceWidth, 0},               {&ForceHeight, 0},             {&DepthForceWidth, 0},
    {&DepthForceHeight, 0},         {&BehaviorFlags, 0},           {&ForceRefRate, 0},
    {&DefVSSampler, 257},           {&DefPSSampler, 13},           {&DefVSViewSizeConst, -1},
    {&DefPSViewSizeConst, -1},      {&DefVSConst1, -1},            {&DefVSConst2, -1},
    {&DefPSConst1, -1},             {&DefPSConst2, -1},            {&DepthWFormat, 114},
    {&DepthGetDepthResFrom, 0},     {&DeptIsNilReg, -1},           {&OverrideMethod, 0},
    {&ClearShaders, 0},             {&SaveSettingsKey, 0x76},      {&DefSurfaceCreationMode, 0},
    {&DefRtCreationMode, 0},        {&DefDepthStencilSurfaceMode, 0}, {&DefSquareSurfaceMode, 0},
};
// The starter tables are only compared. Its fixture hands SetUp empty lists, so these variables
// enter the load with the values they already had.
const BoolValue StarterBools[] = {
    {&UseAsm, true},           {&UseEndScene, true},        {&CalcMatrixOncePerFrame, false},
    {&CalcTexCRCatUpdate, false}, {&UseAlternateCRC, false}, {&MakeWTexture, false},
    {&CheckDepthResolution, false}, {&bCalcTexCRCatStart, false}, {&SkipSetScissorRect, false},
    {&ResetCRCatReload, false}, {&InitMouse, true},
};

// Separation, convergence and the constants are compared as raw words, so an unset value can be
// told from 0.0. The id in each message tells which preset failed when several are checked in one
// test.
void ExpectPreset(const PresetRecord& preset, uint32_t id, const std::vector<uint32_t>& consts,
                  uint32_t separation, uint32_t convergence, bool useSep, bool saveSep, bool byDef) {
    EXPECT_EQ(preset.Id, id);
    for (int i = 0; i < PresetConstCount; ++i) {
        // consts needs at least PresetConstCount entries: at() throws on a shorter list, which
        // fails the test instead of reading past the end. The message counts from 1, so index 0 is
        // reported as Const1.
        EXPECT_EQ(preset.Const[i], consts.at(static_cast<size_t>(i))) << "PRES" << id << " Const" << i + 1;
    }
    EXPECT_EQ(preset.Separation, separation) << "PRES" << id;
    EXPECT_EQ(preset.Convergence, convergence) << "PRES" << id;
    EXPECT_EQ(preset.UseSepSettings, useSep) << "PRES" << id;
    EXPECT_EQ(preset.SaveSepSettings, saveSep) << "PRES" << id;
    EXPECT_EQ(preset.UseByDef, byDef) << "PRES" << id;
}

// The parentheses matter: they make PresetConstCount copies of NotSet, where braces would make a
// vector of just those two numbers.
const std::vector<uint32_t> NoConsts(PresetConstCount, NotSet);
// The eight entries are written out, so a larger PresetConstCount needs more of them here and in
// Pres3Consts, or at() in ExpectPreset throws.
const std::vector<uint32_t> Pres2Consts = {One, Half, NotSet, NotSet, NotSet, NotSet, NotSet, NotSet};
// The leading 0 is a value that was set, the bits of 0.0, and differs from NotSet.
const std::vector<uint32_t> Pres3Consts = {0, NotSet, NotSet, NotSet, Two, NotSet, NotSet, NotSet};

// What each preset must hold is stated once, because the same preset is reached by several ways:
// preset 2 from a point and from key bindings, preset 3 from a shader section and from key
// bindings.
void ExpectPres1(const PresetRecord& p) { ExpectPreset(p, 1, NoConsts, Fifty, Four, true, true, true); }
void ExpectPres2(const PresetRecord& p) { ExpectPreset(p, 2, Pres2Consts, NotSet, NotSet, false, false, false); }
void ExpectPres3(const PresetRecord& p) { ExpectPreset(p, 3, Pres3Consts, NotSet, NotSet, false, false, false); }

// The member pointers choose which four components are read, so one function serves both constants
// of a group. The array references fix both lists at four entries at compile time. Word32 makes it
// a comparison of bits, which an unset component needs, being a NaN as a float.
void ExpectGroupConst(const GroupRecord& g, const float GroupRecord::*const (&fields)[4],
                      const uint32_t (&bits)[4]) {
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Word32(g.*fields[i]), bits[i]) << "group " << g.Id << " component " << i;
}
// The order X, Y, Z, W must match the order of the expected bits: bits[2] is compared with
// Const1Z.
constexpr float GroupRecord::*const Const1Fields[4] = {&GroupRecord::Const1X, &GroupRecord::Const1Y,
                                                        &GroupRecord::Const1Z, &GroupRecord::Const1W};
constexpr float GroupRecord::*const Const2Fields[4] = {&GroupRecord::Const2X, &GroupRecord::Const2Y,
                                                        &GroupRecord::Const2Z, &GroupRecord::Const2W};

// Filled by position in the test below, so a field added or moved here shifts the values of each
// initialiser there. Fields that are the same in each expected rule are not held here; ExpectRules
// compares them with fixed values.
struct RuleValues {
    const char* name;
    int32_t width, height, usage, format, pool, defMode;
    int32_t resStartWidth, resEndWidth, resEndHeight;
    bool useBackBufRes, isDisabled;
    std::vector<uint32_t> indexList;
};

// The list must hold exactly one rule, which also shows that a second read replaced the list and
// did not append to it. A failed ASSERT leaves only this function, before list[0] is touched; the
// calling test goes on.
void ExpectRules(const std::vector<SurfaceModeRule>& list, const RuleValues& expected) {
    ASSERT_EQ(list.size(), 1u) << expected.name;
    const SurfaceModeRule& rule = list[0];
    EXPECT_EQ(rule.Name, expected.name);
    EXPECT_EQ(rule.Width, expected.width) << expected.name;
    EXPECT_EQ(rule.Height, expected.height) << expected.name;
    EXPECT_EQ(rule.Usage, expected.usage) << expected.name;
    EXPECT_EQ(rule.Format, expected.format) << expected.name;
    EXPECT_EQ(rule.Pool, expected.pool) << expected.name;
    EXPECT_EQ(rule.DefMode, expected.defMode) << expected.name;
    EXPECT_EQ(rule.ResStartWidth, expected.resStartWidth) << expected.name;
    // ResStartHeight, the two forced sizes and ExceptSquare have the same value in each expected
    // rule, so they are written here and not passed in.
    EXPECT_EQ(rule.ResStartHeight, -1) << expected.name;
    EXPECT_EQ(rule.ResEndWidth, expected.resEndWidth) << expected.name;
    EXPECT_EQ(rule.ResEndHeight, expected.resEndHeight) << expected.name;
    EXPECT_EQ(rule.ForceWidth, 0) << expected.name;
    EXPECT_EQ(rule.ForceHeight, 0) << expected.name;
    EXPECT_EQ(rule.UseBackBufRes, expected.useBackBufRes) << expected.name;
    EXPECT_FALSE(rule.ExceptSquare) << expected.name;
    EXPECT_EQ(rule.IsDisabled, expected.isDisabled) << expected.name;
    EXPECT_EQ(rule.IndexList, expected.indexList) << expected.name;
}

// A game folder holding the example as its settings file and the override files that its
// shader sections are for. Every global and list the reads fill is given back afterwards.
class ExampleSettings : public ::testing::Test {
protected:
    // The file under test and the General values it sets, which are set to other values first.
    virtual const char* FileName() const { return "DX9Settings.example.ini"; }
    // Virtual, so that StarterSettings can return an empty list and have SetUp leave these
    // variables alone.
    virtual std::vector<LongValue> Longs() const { return {std::begin(ExampleLongs), std::end(ExampleLongs)}; }
    virtual std::vector<BoolValue> Bools() const { return {std::begin(ExampleBools), std::end(ExampleBools)}; }

    // The virtual calls reach the derived fixture's versions because SetUp runs after construction
    // is complete. The order counts: the file is checked and the folder filled first, then the
    // globals are saved and spoiled, then the lists are emptied.
    void SetUp() override {
        // A null name gives the handle of the running program, which takes the place of the
        // library's own module here.
        DllInstance = GetModuleHandleA(nullptr);
        text_ = FileBesideTheProgram(FileName());
        // Stops before a setting is overwritten when the text is not the expected file. After a
        // fatal failure here the test body does not run, but TearDown still does.
        ASSERT_NE(text_.find("[General]"), std::string::npos) << FileName() << " beside the test program";
        game_.MakeDir("ShaderOverride");
        game_.MakeDir("ShaderOverride\\VertexShaders");
        game_.MakeDir("ShaderOverride\\PixelShaders");
        // The file names are the shader checksums in hexadecimal: 1A2B3C4D.txt must give a
        // template whose Crc is 0x1A2B3C4D. The one vertex file and the two pixel files account
        // for the template counts the tests expect.
        game_.Write("ShaderOverride\\VertexShaders\\1A2B3C4D.txt", "vs_3_0\n");
        game_.Write("ShaderOverride\\PixelShaders\\00C0FFEE.txt", "ps_3_0\n");
        game_.Write("ShaderOverride\\PixelShaders\\00BADA55.txt", "ps_3_0\n");
        // Written under the name the library opens, whichever example is being tested.
        game_.Write(SettingsFileName, text_);
        // Values the file does not hold, so that each one it sets (or leaves at its default)
        // must be read to arrive.
        for (const LongValue& v : Longs()) {
            // The old value has to be saved before the next line overwrites it.
            savedLongs_.emplace_back(*v.variable);
            *v.variable = -7;
        }
        for (const BoolValue& v : Bools()) {
            savedBools_.emplace_back(*v.variable);
            *v.variable = !v.expected;
        }
        // The entry keys are saved for both fixtures but spoiled only when Longs() has entries,
        // which is the case for the showcase. For the starter they keep the values they had.
        for (const BoolValue& v : ExampleEntryBools) {
            savedBools_.emplace_back(*v.variable);
            if (!Longs().empty()) *v.variable = !v.expected;
        }
        // A name neither test expects, so game.exe can only come from the file. savedModule_ took
        // the earlier name when the fixture was constructed, before this line.
        std::strcpy(DefModuleName, "other.exe");
        // Swapping with an empty member does two things at once: the test starts with an empty
        // list, and the earlier contents are kept until TearDown.
        savedKeys_.swap(PresetsKeysList);
        savedRules_[0].swap(SurfaceCreationModeList);
        savedRules_[1].swap(RtCreationModeList);
        savedRules_[2].swap(DepthStencilSurfaceModeList);
    }
    void TearDown() override {
        // The templates go before the groups, because their points hold plain pointers to group
        // records and would otherwise be left pointing at freed ones.
        DestroyTemplates(VertexShaderTemplates);
        DestroyTemplates(PixelShaderTemplates);
        FreeGroupRecords();
        // The default group is a global object outside GroupRecordList, so it is reset by
        // assignment and then given its id 0xFF again.
        DefaultGroup = GroupRecord();
        DefaultGroup.Id = 0xFF;
        // Must come before the swap below: at this point the list still holds the test's own
        // bindings, while after the swap it holds the saved ones.
        FreeKeyBindings();
        PresetsKeysList.swap(savedKeys_);
        // Rules are held by value, so swapping is enough; the test's own rules are destroyed with
        // the fixture.
        SurfaceCreationModeList.swap(savedRules_[0]);
        RtCreationModeList.swap(savedRules_[1]);
        DepthStencilSurfaceModeList.swap(savedRules_[2]);
        ReleaseDirectInputObject();
    }

    // The library entry's read, from the current folder's file, then the settings load.
    void LoadAsTheLibraryDoes() {
        // The file is opened by a relative name, so the caller must already have made the game
        // folder the current one. The entry keys are read first and the full load follows. A
        // failed ASSERT returns from this helper only, not from the test.
        SettingsReader reader;
        ASSERT_TRUE(LoadSettingsFile(reader, SettingsFileName));
        ReadEntryKeys(reader);
        LoadSettings();
    }

    // The game named, and the entry keys and these General values as the file must give them.
    template <size_t LongCount, size_t BoolCount>
    static void ExpectGeneralValues(const LongValue (&longs)[LongCount], const BoolValue (&bools)[BoolCount]) {
        EXPECT_STREQ(DefModuleName, "game.exe");
        // The entry keys have the same expected values in both files, so they are checked here for
        // both fixtures.
        for (const BoolValue& v : ExampleEntryBools) EXPECT_EQ(*v.variable, v.expected);
        for (const LongValue& v : longs) {
            // The tables hold no names, so the expected value is the only hint in the message to
            // which entry failed.
            EXPECT_EQ(*v.variable, v.expected) << "the General long expected " << v.expected;
        }
        for (const BoolValue& v : bools) EXPECT_EQ(*v.variable, v.expected);
    }

    TempDir game_;
    std::string text_;

private:
    // A list builds each saved value in place and never moves it as more are added, as a growing
    // vector would.
    std::list<SavedValue<int32_t>> savedLongs_;
    std::list<SavedValue<bool>> savedBools_;
    SavedValue<char[DefModuleNameSize]> savedModule_{DefModuleName};
    std::vector<KeyBinding*> savedKeys_;
    // Index 0 holds the surface rules, 1 the render target rules and 2 the depth stencil rules;
    // SetUp and TearDown must use the same order.
    std::vector<SurfaceModeRule> savedRules_[3];
};

TEST_F(ExampleSettings, GeneralKeysArrive) {
    // A local of the test body, so it is gone before the fixture's TempDir is destroyed. Windows
    // does not remove a folder that is still a process's current one.
    CurrentDir inGame(game_.Path());
    LoadAsTheLibraryDoes();
    ExpectGeneralValues(ExampleLongs, ExampleBools);
}

TEST_F(ExampleSettings, ShaderSectionsArriveInTheirTemplates) {
    CurrentDir inGame(game_.Path());
    LoadAsTheLibraryDoes();

    ASSERT_EQ(VertexShaderTemplates.size(), 1u);
    const ShaderOverrideRecord& vs = *VertexShaderTemplates[0];
    EXPECT_EQ(vs.Crc, 0x1A2B3C4Du);
    EXPECT_EQ(vs.DefSampler, 257);
    // The example sets the General DefVSViewSizeConst and DefVSConst1 to -1, so 250 here and 251
    // below cannot be those general values.
    EXPECT_EQ(vs.DefViewSizeConst, 250);
    EXPECT_TRUE(vs.UseAsm);
    EXPECT_EQ(vs.PresetConst1, 251);
    EXPECT_EQ(vs.PresetConst2, -1);
    EXPECT_EQ(vs.GetMatrixFromReg, 4);
    EXPECT_EQ(vs.MatrixReg, 240);
    EXPECT_TRUE(vs.UseMatrix);
    EXPECT_TRUE(vs.InverseMatrix);
    EXPECT_FALSE(vs.DoubleInverseMatrix);
    EXPECT_EQ(vs.GetConst1FromReg, 8);
    EXPECT_EQ(vs.SetConst1ToReg, 249);
    EXPECT_EQ(vs.MousePosReg, 254);
    // The record has both the number of its preset and the preset's contents, so both are checked.
    EXPECT_EQ(vs.PresIndex, 3);
    ExpectPres3(vs.Preset);
    EXPECT_TRUE(vs.CheckTexCRC);
    EXPECT_EQ(vs.DefStage, 0);
    EXPECT_EQ(vs.TexCounterReg, 253);
    EXPECT_EQ(vs.ValForDefined, 0);
    EXPECT_EQ(vs.ValNotDefined, 1);
    EXPECT_EQ(vs.FirstVertexPosReg, 252);
    EXPECT_TRUE(vs.UseDefinedOnly);
    EXPECT_FALSE(vs.GetVertex);

    ASSERT_EQ(PixelShaderTemplates.size(), 2u);
    const ShaderOverrideRecord* scene = nullptr;
    const ShaderOverrideRecord* later = nullptr;
    // The two templates are found by checksum, so the test does not depend on the order in which
    // the folder's files were taken.
    for (const ShaderOverrideRecord* record : PixelShaderTemplates) {
        if (record->Crc == 0x00C0FFEEu) scene = record;
        if (record->Crc == 0x00BADA55u) later = record;
    }
    // Both pointers are followed below, so a template that was not found has to end the test here.
    ASSERT_NE(scene, nullptr);
    ASSERT_NE(later, nullptr);
    const ShaderOverrideRecord& ps = *scene;
    EXPECT_EQ(ps.DefSampler, 13);
    EXPECT_EQ(ps.DefViewSizeConst, 220);
    EXPECT_EQ(ps.PresetConst1, 221);
    EXPECT_EQ(ps.PresetConst2, 222);
    EXPECT_FALSE(ps.UseDefinedOnly);
    EXPECT_EQ(ps.DepthWRT, 1);
    EXPECT_EQ(ps.DepthWReg, -1);  // never the sampler of the texture it renders into
    EXPECT_EQ(ps.GetSampler1FromReg, -1);
    // The later pass reads the W texture and keeps the texture of stage 0.
    EXPECT_EQ(later->DepthWRT, -1);
    EXPECT_EQ(later->DepthWReg, 14);
    // The sampler pair works together: sampler 0 is the source and 12 the destination.
    EXPECT_EQ(later->GetSampler1FromReg, 0);
    EXPECT_EQ(later->Sampler1RTType, -1);
    EXPECT_EQ(later->SetSampler1ToReg, 12);
    EXPECT_TRUE(later->UseDefinedOnly);

    // The automatic templates are held by their own pointers and are not counted in the two
    // template lists, whose sizes were checked above.
    ASSERT_NE(AutoVSTemplate, nullptr);
    EXPECT_FALSE(AutoVSTemplate->UseDefinedOnly);
    EXPECT_EQ(AutoVSTemplate->DefSampler, 257);
    ASSERT_NE(AutoPSTemplate, nullptr);
    // 223 differs from the General DefPSConst1 of 221, so it must be this template's own value,
    // while 220 below equals the General one. DAutoPSTemplate is the other way round: its sampler
    // 15 differs from the General 13 and its constant 221 is the same.
    EXPECT_EQ(AutoPSTemplate->PresetConst1, 223);
    EXPECT_EQ(AutoPSTemplate->DefViewSizeConst, 220);
    ASSERT_NE(DAutoPSTemplate, nullptr);
    EXPECT_EQ(DAutoPSTemplate->DefSampler, 15);
    EXPECT_EQ(DAutoPSTemplate->PresetConst1, 221);
}

TEST_F(ExampleSettings, TextureRulePointAndGroupSectionsArrive) {
    CurrentDir inGame(game_.Path());
    LoadAsTheLibraryDoes();
    ASSERT_EQ(VertexShaderTemplates.size(), 1u);
    const ShaderOverrideRecord& vs = *VertexShaderTemplates[0];

    // The groups, each read once: GP1 and GP2 by the shader's rule; GPDEF.
    ASSERT_EQ(GroupRecordList.size(), 2u);
    // Kept as references because their addresses are compared below: points have to refer to these
    // very records, not to copies.
    const GroupRecord& gp1 = *GroupRecordList[0];
    const GroupRecord& gp2 = *GroupRecordList[1];
    EXPECT_EQ(gp1.Id, 1u);
    EXPECT_EQ(gp1.Const1Reg, 230);
    EXPECT_EQ(gp1.Const2Reg, -1);
    // The third component is 0.0 that was set, unlike the unset components of Const2.
    ExpectGroupConst(gp1, Const1Fields, {One, Half, 0u, One});
    ExpectGroupConst(gp1, Const2Fields, {NotSet, NotSet, NotSet, NotSet});
    EXPECT_EQ(gp2.Id, 2u);
    // This group has constant values but no register: 2.0 and 3.0 must arrive even though
    // Const1Reg stays -1.
    EXPECT_EQ(gp2.Const1Reg, -1);
    EXPECT_EQ(gp2.Const2Reg, -1);
    ExpectGroupConst(gp2, Const1Fields, {Two, Three, NotSet, NotSet});
    EXPECT_EQ(DefaultGroup.Id, 0xFFu);
    EXPECT_EQ(DefaultGroup.Const1Reg, -1);
    EXPECT_EQ(DefaultGroup.Const2Reg, 231);
    ExpectGroupConst(DefaultGroup, Const1Fields, {NotSet, NotSet, NotSet, NotSet});
    ExpectGroupConst(DefaultGroup, Const2Fields, {MinusOne, 0u, 0u, 0u});

    // The shader's rule 0x10, from the section VB1A2B3C4D.16.
    ASSERT_EQ(vs.VBRules.size(), 1u);
    // The rule number is 0x10 in hexadecimal and 16 in the section name, which are the same
    // number.
    const VBRule& rule = *vs.VBRules[0];
    EXPECT_EQ(rule.Offset, 2);
    EXPECT_EQ(rule.CompareType, 2);
    EXPECT_EQ(rule.StartResW, 1024);
    EXPECT_EQ(rule.StartResH, -1);
    EXPECT_EQ(rule.EndResW, -1);
    EXPECT_EQ(rule.EndResH, -1);
    EXPECT_TRUE(rule.IsDisabledList);
    EXPECT_FALSE(rule.GetVertex);
    ASSERT_EQ(rule.Points.size(), 3u);
    const PointRecord& p10 = *rule.Points[0];
    EXPECT_EQ(p10.Value, 0x10u);
    // Compares addresses. The texture's own rule below must lead to the same gp1, so the group is
    // shared between points.
    EXPECT_EQ(p10.Group, &gp1);
    EXPECT_TRUE(p10.GetVertex);
    EXPECT_EQ(p10.PresIndex, 2);
    ExpectPres2(p10.Preset);
    EXPECT_EQ(rule.Points[1]->Value, 0x20u);
    EXPECT_EQ(rule.Points[1]->Group, &gp2);
    EXPECT_FALSE(rule.Points[1]->GetVertex);
    EXPECT_EQ(rule.Points[1]->PresIndex, -1);
    EXPECT_EQ(rule.Points[2]->Value, 0x30u);
    // The third point refers to the global default group itself, which is not an entry of
    // GroupRecordList.
    EXPECT_EQ(rule.Points[2]->Group, &DefaultGroup);

    // The texture 0A1B2C3D with its own rule 4.
    ASSERT_EQ(vs.DefinedTextures.size(), 1u);
    const DefinedTexture& texture = *vs.DefinedTextures[0];
    EXPECT_EQ(texture.Crc, 0x0A1B2C3Du);
    EXPECT_EQ(texture.Index, 7);
    EXPECT_TRUE(texture.GetVertex);
    EXPECT_FALSE(texture.IsDisabledList);
    EXPECT_EQ(texture.PresIndex, -1);
    ASSERT_EQ(texture.VBRules.size(), 1u);
    const VBRule& own = *texture.VBRules[0];
    EXPECT_EQ(own.Offset, 0);
    EXPECT_EQ(own.CompareType, 4);
    EXPECT_FALSE(own.IsDisabledList);
    EXPECT_TRUE(own.GetVertex);
    ASSERT_EQ(own.Points.size(), 1u);
    // A point's value is a 32-bit word: here it holds the bits of the float 1.0, while the points
    // of the shader's rule hold the integers 0x10, 0x20 and 0x30.
    EXPECT_EQ(own.Points[0]->Value, One);
    EXPECT_EQ(own.Points[0]->Group, &gp1);
    EXPECT_TRUE(own.Points[0]->GetVertex);
}

TEST_F(ExampleSettings, KeyBindingsArriveWithTheirPresets) {
    CurrentDir inGame(game_.Path());
    LoadAsTheLibraryDoes();
    ASSERT_EQ(PresetsKeysList.size(), 3u);
    // The bindings are taken by position, so the test also fixes their order in the list.
    const KeyBinding& f1 = *PresetsKeysList[0];
    const KeyBinding& f2 = *PresetsKeysList[1];
    const KeyBinding& mouse = *PresetsKeysList[2];
    // 0x70 and, below, 0x71 are the Windows virtual key codes of F1 and F2.
    EXPECT_EQ(f1.Key, 0x70);
    EXPECT_EQ(f1.Type, 0);
    EXPECT_EQ(f1.Delay, 0);
    ASSERT_EQ(f1.Presets.size(), 1u);
    ExpectPres1(*f1.Presets[0]);
    EXPECT_EQ(f2.Key, 0x71);
    EXPECT_EQ(f2.Type, 1);
    ASSERT_EQ(f2.Presets.size(), 3u);
    ExpectPres1(*f2.Presets[0]);
    ExpectPres2(*f2.Presets[1]);
    ExpectPres3(*f2.Presets[2]);
    EXPECT_EQ(mouse.Key, 501);
    EXPECT_EQ(mouse.Type, 2);
    EXPECT_EQ(mouse.Delay, 200);
    // Presets = 3;2; is taken in ascending order.
    ASSERT_EQ(mouse.Presets.size(), 2u);
    ExpectPres2(*mouse.Presets[0]);
    ExpectPres3(*mouse.Presets[1]);
}

TEST_F(ExampleSettings, SurfaceRulesArriveAndTheResetListReplacesItsList) {
    CurrentDir inGame(game_.Path());
    LoadAsTheLibraryDoes();
    const RuleValues main = {"main", -1, -1, -1, -1, -1, 1, -1, -1, -1, true, false, {}};
    // This rule and shadowAtReset are both expected in SurfaceCreationModeList, one after the load
    // and the other after the Reset read. They differ in name, size, format, mode, start width,
    // disabled flag and index list, so one cannot pass for the other.
    const RuleValues shadow = {"shadow", 1024, 1024, 2, 75, -1, 1, -1, -1, -1, false, false, {1}};
    const RuleValues depth = {"depth", -1, -1, -1, -1, -1, 0, -1, 1920, 1080, false, false, {}};
    const RuleValues shadowAtReset = {"shadowR", -1, -1, 2, -1, -1, 2, 1280, -1, -1, false, true, {}};
    ExpectRules(RtCreationModeList, main);
    ExpectRules(SurfaceCreationModeList, shadow);
    ExpectRules(DepthStencilSurfaceModeList, depth);

    // What a Reset reads again from the same file.
    DefSquareSurfaceMode = -7;
    // A fresh reader on the same file, so the second pass does not depend on the one used for the
    // load.
    SettingsReader reader;
    ASSERT_TRUE(LoadSettingsFile(reader, SettingsFileName));
    ReadDefaultSurfaceModes(reader);
    // With true the surface list gets the rule shadowR in place of shadow. The other two lists
    // must again hold exactly their one rule, so reading them twice does not double them.
    LoadSurfaceModeRules(reader, true);
    EXPECT_EQ(DefSquareSurfaceMode, 2);
    ExpectRules(RtCreationModeList, main);
    ExpectRules(SurfaceCreationModeList, shadowAtReset);
    ExpectRules(DepthStencilSurfaceModeList, depth);
}

// The starter file, in the same game folder: the game named, everything else at its default,
// and nothing the showcase adds (no bindings, no surface rules, no groups). A key the file does
// not hold leaves its variable as it was, so the variables keep their first values here (each
// test puts back what it changes): a value the starter set would show.
class StarterSettings : public ExampleSettings {
protected:
    const char* FileName() const override { return "DX9Settings.starter.ini"; }
    // Being empty, this list also tells SetUp to leave the entry keys unspoiled.
    std::vector<LongValue> Longs() const override { return {}; }
    std::vector<BoolValue> Bools() const override { return {}; }
};

TEST_F(StarterSettings, NamesTheGameAndLeavesEveryOtherValueAtItsDefault) {
    CurrentDir inGame(game_.Path());
    LoadAsTheLibraryDoes();
    ExpectGeneralValues(StarterLongs, StarterBools);
    // SetUp swapped the earlier contents out, so an entry found in this list or the three after it
    // would come from this load.
    EXPECT_TRUE(PresetsKeysList.empty());
    EXPECT_TRUE(SurfaceCreationModeList.empty());
    EXPECT_TRUE(RtCreationModeList.empty());
    EXPECT_TRUE(DepthStencilSurfaceModeList.empty());
    EXPECT_TRUE(GroupRecordList.empty());

    // The override files of the folder are still taken, with their defaults.
    ASSERT_EQ(VertexShaderTemplates.size(), 1u);
    // With no shader sections to set them, the records show the defaults: 257 equals the General
    // DefVSSampler in StarterLongs.
    EXPECT_EQ(VertexShaderTemplates[0]->DefSampler, 257);
    EXPECT_EQ(VertexShaderTemplates[0]->PresetConst1, -1);
    EXPECT_FALSE(VertexShaderTemplates[0]->CheckTexCRC);
    ASSERT_EQ(PixelShaderTemplates.size(), 2u);
    // Both templates must have the same values, so their order does not matter. In the showcase
    // the same files give 220 for the view size constant and, for one of them, 1 for DepthWRT.
    for (const ShaderOverrideRecord* ps : PixelShaderTemplates) {
        EXPECT_EQ(ps->DefSampler, 13);
        EXPECT_EQ(ps->DefViewSizeConst, -1);
        EXPECT_EQ(ps->DepthWRT, -1);
        EXPECT_TRUE(ps->UseDefinedOnly);
    }
}
}  // namespace
