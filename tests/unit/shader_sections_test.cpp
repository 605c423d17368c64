/*
 * Tests how shader sections of the settings text become override records. A test usually gives its
 * text to Load, makes a record and has ReadShaderSection fill it as a vertex or a pixel section,
 * then compares the plain fields, the preset, the vertex buffer rules and the defined textures.
 * The General defaults are globals, so the fixture puts known numbers into them before a test and
 * returns the old ones after it. Group records live in a global list outside the record that
 * refers to them, which matters wherever allocations are counted. The last test calls
 * ReadDefinedTextures itself and makes its allocations fail one after another.
 */
#include "settings/shader_sections.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "allocation_counter.h"
#include "section_fixture.h"
#include "settings/general.h"

namespace {
using Record = ShaderOverrideRecord;
constexpr uint32_t One = 0x3F800000;  // 1.0f

// The General values that are the defaults of shader sections, set to values of the test's
// own and given back afterwards.
class ShaderSections : public SectionTest {
protected:
    // The numbers 3 to 10 all differ, so a default taken from the wrong variable, such as the
    // pixel sampler in a vertex section, shows up as a wrong number. The expected values in
    // LongDefaults repeat these numbers and must change together with them.
    void SetUp() override {
        SectionTest::SetUp();
        DefVSSampler = 3;
        DefPSSampler = 4;
        DefVSViewSizeConst = 5;
        DefPSViewSizeConst = 6;
        DefVSConst1 = 7;
        DefVSConst2 = 8;
        DefPSConst1 = 9;
        DefPSConst2 = 10;
        UseAsm = false;
    }
    // GoogleTest calls this even when an ASSERT ended the test early, so the globals do not leak
    // into later tests. The base class is torn down last, the reverse of the order in SetUp.
    void TearDown() override {
        DefVSSampler = saved_.vsSampler;
        DefPSSampler = saved_.psSampler;
        DefVSViewSizeConst = saved_.vsViewSize;
        DefPSViewSizeConst = saved_.psViewSize;
        DefVSConst1 = saved_.vsConst1;
        DefVSConst2 = saved_.vsConst2;
        DefPSConst1 = saved_.psConst1;
        DefPSConst2 = saved_.psConst2;
        UseAsm = saved_.useAsm;
        SectionTest::TearDown();
    }

    // A template as the folder scan makes it, read from its section.
    std::unique_ptr<Record> Read(const SettingsReader& reader, const char* id, ShaderKind kind) {
        // The CRC 0x1234 matches none of the ids the tests pass, so a read that derived Crc from
        // the id or the section name would be noticed.
        auto record = std::make_unique<Record>("file.txt", -1, -1, 0x1234, id, true);
        ReadShaderSection(reader, *record, kind);
        return record;
    }
    // Reads from the fixture's own reader, so the text must have been given to Load before.
    std::unique_ptr<Record> Read(const char* id, ShaderKind kind) {
        return Read(reader_, id, kind);
    }

private:
    // The member initializers copy the globals while the fixture object is constructed, which
    // GoogleTest does before it calls SetUp. Filled any later, this would save the test's numbers
    // instead of the real ones.
    struct {
        int32_t vsSampler = DefVSSampler, psSampler = DefPSSampler;
        int32_t vsViewSize = DefVSViewSizeConst, psViewSize = DefPSViewSizeConst;
        int32_t vsConst1 = DefVSConst1, vsConst2 = DefVSConst2;
        int32_t psConst1 = DefPSConst1, psConst2 = DefPSConst2;
        bool useAsm = UseAsm;
    } saved_;
};

// One integer field and what it must hold when the section says nothing about it. The pointer to
// member lets a single loop compare all fields, and the name is only for the failure message.
struct LongField {
    const char* name;
    int32_t Record::*field;
    int32_t vertex;  // after a vertex section without keys
    int32_t pixel;   // after a pixel section without keys
};
// With the General values of the fixture.
const LongField LongDefaults[] = {
    {"DefSampler", &Record::DefSampler, 3, 4},
    {"DefViewSizeConst", &Record::DefViewSizeConst, 5, 6},
    {"PresetConst1", &Record::PresetConst1, 7, 9},
    {"PresetConst2", &Record::PresetConst2, 8, 10},
    {"TexCounterReg", &Record::TexCounterReg, -1, -1},
    {"ValForDefined", &Record::ValForDefined, 0, 0},
    {"ValNotDefined", &Record::ValNotDefined, 1, 1},
    {"DefStage", &Record::DefStage, 0, 0},
    {"GetMatrixFromReg", &Record::GetMatrixFromReg, -1, -1},
    {"MatrixReg", &Record::MatrixReg, -1, -1},
    {"DepthWRT", &Record::DepthWRT, -1, -1},
    {"DepthWReg", &Record::DepthWReg, -1, -1},
    {"GetMatrixFromReg1", &Record::GetMatrixFromReg1, -1, -1},
    {"MatrixReg1", &Record::MatrixReg1, -1, -1},
    {"GetMatrixTexFromReg", &Record::GetMatrixTexFromReg, -1, -1},
    {"MatrixTexReg", &Record::MatrixTexReg, -1, -1},
    {"GetSampler1FromReg", &Record::GetSampler1FromReg, -1, -1},
    {"GetSampler2FromReg", &Record::GetSampler2FromReg, -1, -1},
    {"GetSampler3FromReg", &Record::GetSampler3FromReg, -1, -1},
    {"SetSampler1ToReg", &Record::SetSampler1ToReg, -1, -1},
    {"SetSampler2ToReg", &Record::SetSampler2ToReg, -1, -1},
    {"SetSampler3ToReg", &Record::SetSampler3ToReg, -1, -1},
    {"Sampler1RTType", &Record::Sampler1RTType, -1, -1},
    {"Sampler2RTType", &Record::Sampler2RTType, -1, 0},  // no key in pixel sections
    {"S1TexW", &Record::S1TexW, -1, -1},  // pixel: fixed, there is no key for it
    {"S1TexH", &Record::S1TexH, -1, -1},
    {"S2TexW", &Record::S2TexW, -1, 0},
    {"S2TexH", &Record::S2TexH, -1, 0},
    {"FirstVertexPosReg", &Record::FirstVertexPosReg, -1, -1},
    {"FirstTexVertexPosReg", &Record::FirstTexVertexPosReg, -1, -1},
    {"MousePosReg", &Record::MousePosReg, -1, -1},
    {"GetConst1FromReg", &Record::GetConst1FromReg, -1, -1},
    {"GetConst2FromReg", &Record::GetConst2FromReg, -1, -1},
    {"GetConst3FromReg", &Record::GetConst3FromReg, -1, -1},
    {"SetConst1ToReg", &Record::SetConst1ToReg, -1, -1},
    {"SetConst2ToReg", &Record::SetConst2ToReg, -1, -1},
    {"SetConst3ToReg", &Record::SetConst3ToReg, -1, -1},
    {"PresIndex", &Record::PresIndex, -1, 0},  // not read in pixel sections
    {"MatchCount", &Record::MatchCount, 0, 0},
};

// The same for a switch, with one default because these do not differ between vertex and pixel
// sections.
struct BoolField {
    const char* name;
    bool Record::*field;
    bool def;
};
// Two tests use this table: one expects each default, the other writes the opposite of each
// default as a key and expects that. The names therefore have to be the exact key names of the
// section, not just labels.
const BoolField BoolDefaults[] = {
    {"UseAsm", &Record::UseAsm, false},  // the fixture's General UseAsm
    {"GetVertex", &Record::GetVertex, false},
    {"CheckTexCRC", &Record::CheckTexCRC, false},
    {"UseDefinedOnly", &Record::UseDefinedOnly, true},
    {"UseMatrix", &Record::UseMatrix, false},
    {"InverseMatrix", &Record::InverseMatrix, false},
    {"DoubleInverseMatrix", &Record::DoubleInverseMatrix, false},
    {"UseMatrix1", &Record::UseMatrix1, false},
    {"InverseMatrix1", &Record::InverseMatrix1, false},
    {"DoubleInverseMatrix1", &Record::DoubleInverseMatrix1, false},
    {"ResetConst1AfterSet", &Record::ResetConst1AfterSet, false},
    {"ResetConst2AfterSet", &Record::ResetConst2AfterSet, false},
    {"ResetConst3AfterSet", &Record::ResetConst3AfterSet, false},
};

// With no section at all, a field falls back to a General value or to a fixed one. DefSampler, for
// example, becomes 3 for the vertex kind, from DefVSSampler, and 4 for the pixel kind, from
// DefPSSampler. Path, Id and Crc must stay as the constructor got them.
TEST_F(ShaderSections, EmptyReaderGivesTheGeneralAndLiteralDefaults) {
    SettingsReader empty;
    for (ShaderKind kind : {ShaderKind::Vertex, ShaderKind::Pixel}) {
        const bool vertex = kind == ShaderKind::Vertex;
        SCOPED_TRACE(vertex ? "vertex" : "pixel");
        std::unique_ptr<Record> record = Read(empty, "0000ABCD", kind);
        for (const LongField& f : LongDefaults) {
            EXPECT_EQ((*record).*f.field, vertex ? f.vertex : f.pixel) << f.name;
        }
        for (const BoolField& f : BoolDefaults) EXPECT_EQ((*record).*f.field, f.def) << f.name;
        ExpectZeroPreset(record->Preset);
        EXPECT_TRUE(record->VBRules.empty());
        EXPECT_TRUE(record->DefinedTextures.empty());
        EXPECT_STREQ(record->Path, "file.txt");
        EXPECT_STREQ(record->Id, "0000ABCD");
        EXPECT_EQ(record->Crc, 0x1234u);
        EXPECT_EQ(record->GameShader, nullptr);
        EXPECT_EQ(record->ReplacementShader, nullptr);
        EXPECT_EQ(record->PairedVertexShader, nullptr);
        EXPECT_EQ(record->LastDefinedTexture, nullptr);
    }
}

// Writes all keys into a vertex and a pixel section alike and checks that a key changes its field
// in the kinds that have it, and that keys foreign to pixel sections leave the pixel values alone.
TEST_F(ShaderSections, EveryKeyReachesItsFieldInTheKindsThatHaveIt) {
    struct Key {
        const char* key;
        int32_t Record::*field;
        bool vertex, pixel;  // the kinds whose sections have the key
    };
    // A key's position decides its value, 100 plus the index. DefVSSampler at index 0 gets 100 and
    // DefPSSampler at index 1 gets 101; both aim at DefSampler, so the vertex record must end with
    // 100 and the pixel record with 101.
    const Key keys[] = {
        {"DefVSSampler", &Record::DefSampler, true, false},
        {"DefPSSampler", &Record::DefSampler, false, true},
        {"DefVSViewSizeConst", &Record::DefViewSizeConst, true, false},
        {"DefPSViewSizeConst", &Record::DefViewSizeConst, false, true},
        {"PresetConst1", &Record::PresetConst1, true, true},
        {"PresetConst2", &Record::PresetConst2, true, true},
        {"TexCounterReg", &Record::TexCounterReg, true, true},
        {"ValForDefined", &Record::ValForDefined, true, true},
        {"ValNotDefined", &Record::ValNotDefined, true, true},
        {"DefStage", &Record::DefStage, true, true},
        {"GetMatrixFromReg", &Record::GetMatrixFromReg, true, true},
        {"MatrixReg", &Record::MatrixReg, true, true},
        {"DepthWRT", &Record::DepthWRT, true, true},
        {"DepthWReg", &Record::DepthWReg, true, true},
        {"GetMatrixFromReg1", &Record::GetMatrixFromReg1, true, true},
        {"MatrixReg1", &Record::MatrixReg1, true, true},
        {"GetMatrixTexFromReg", &Record::GetMatrixTexFromReg, true, true},
        {"MatrixTexReg", &Record::MatrixTexReg, true, true},
        {"GetSampler1FromReg", &Record::GetSampler1FromReg, true, true},
        {"GetSampler2FromReg", &Record::GetSampler2FromReg, true, true},
        {"GetSampler3FromReg", &Record::GetSampler3FromReg, true, true},
        {"SetSampler1ToReg", &Record::SetSampler1ToReg, true, true},
        {"SetSampler2ToReg", &Record::SetSampler2ToReg, true, true},
        {"SetSampler3ToReg", &Record::SetSampler3ToReg, true, true},
        {"Sampler1RTType", &Record::Sampler1RTType, true, true},
        {"Sampler2RTType", &Record::Sampler2RTType, true, false},
        {"S1TexW", &Record::S1TexW, true, false},
        {"S1TexH", &Record::S1TexH, true, false},
        {"S2TexW", &Record::S2TexW, true, false},
        {"S2TexH", &Record::S2TexH, true, false},
        {"FirstVertexPosReg", &Record::FirstVertexPosReg, true, true},
        {"FirstTexVertexPosReg", &Record::FirstTexVertexPosReg, true, true},
        {"MousePosReg", &Record::MousePosReg, true, true},
        {"GetConst1FromReg", &Record::GetConst1FromReg, true, true},
        {"GetConst2FromReg", &Record::GetConst2FromReg, true, true},
        {"GetConst3FromReg", &Record::GetConst3FromReg, true, true},
        {"SetConst1ToReg", &Record::SetConst1ToReg, true, true},
        {"SetConst2ToReg", &Record::SetConst2ToReg, true, true},
        {"SetConst3ToReg", &Record::SetConst3ToReg, true, true},
        {"PresIndex", &Record::PresIndex, true, false},
    };
    // Every switch is set against its default.
    const BoolField* switches = BoolDefaults;
    // The table is reached through a pointer, whose sizeof would be that of the pointer, so the
    // count is taken from the array itself.
    const size_t switchCount = sizeof BoolDefaults / sizeof BoolDefaults[0];

    // One body for both sections, each key with a value of its own; keys that change nothing
    // are there too.
    std::string body;
    for (size_t i = 0; i < sizeof keys / sizeof keys[0]; ++i) {
        body += std::string(keys[i].key) + " = " + std::to_string(100 + i) + "\n";
    }
    // Only the opposite of the default proves that a key was read: UseDefinedOnly, on by default,
    // is written as 0 and the others as 1.
    for (size_t i = 0; i < switchCount; ++i) {
        body += std::string(switches[i].name) + " = " + (switches[i].def ? "0" : "1") + "\n";
    }
    body += "DefVSIdxConst = 1\nDefPSIdxConst = 1\nSkipTextureIndex = 1\n"
            "Sampler3RTType = 1\nS3TexW = 1\nS3TexH = 1\n";
    // One section name is in lower case and the other in upper case, while both are read with the
    // id 0000ABCD, so the lookup must not depend on case.
    Load("[vs0000abcd]\n" + body + "[PS0000ABCD]\n" + body);

    for (ShaderKind kind : {ShaderKind::Vertex, ShaderKind::Pixel}) {
        const bool vertex = kind == ShaderKind::Vertex;
        SCOPED_TRACE(vertex ? "vertex" : "pixel");
        std::unique_ptr<Record> record = Read("0000ABCD", kind);
        for (size_t i = 0; i < sizeof keys / sizeof keys[0]; ++i) {
            const Key& k = keys[i];
            // A key that the kind lacks has to be skipped, not compared: its field may carry the
            // value of another key, as DefSampler does.
            if (!(vertex ? k.vertex : k.pixel)) continue;
            EXPECT_EQ((*record).*k.field, static_cast<int32_t>(100 + i)) << k.key;
        }
        for (size_t i = 0; i < switchCount; ++i) {
            EXPECT_EQ((*record).*switches[i].field, !switches[i].def) << switches[i].name;
        }
        if (!vertex) {
            // The keys of vertex sections only leave what a pixel section without keys gives.
            EXPECT_EQ(record->Sampler2RTType, 0);
            EXPECT_EQ(record->S1TexW, -1);
            EXPECT_EQ(record->S1TexH, -1);
            EXPECT_EQ(record->S2TexW, 0);
            EXPECT_EQ(record->S2TexH, 0);
            EXPECT_EQ(record->PresIndex, 0);
        }
        ExpectZeroPreset(record->Preset);  // PresIndex names no preset section here
    }
}

// The number in PresIndex is written in hexadecimal to form the section name, so 26 leads to
// PRES1A and 27 to PRES1B. A defined texture follows the kind of the shader section that lists it:
// the same TEX5 has a preset under the vertex section and none under the pixel section.
TEST_F(ShaderSections, PresIndexIsReadInVertexSectionsOnly) {
    Load("[PRES1A]\nConst1 = 0x3F800000\nUseSepSettings = 1\n"
         "[VS00000001]\nPresIndex = 26\nDefinedTexturesVS = 5;\n"
         "[PS00000001]\nPresIndex = 26\nDefinedTexturesPS = 5;\n"
         "[VS00000002]\nPresIndex = 27\nDefinedTexturesVS = 6;\n"  // PRES1B is not in the file
         "[TEX5]\nPresIndex = 0x1A\n"
         "[TEX6]\nPresIndex = 27\n");
    std::unique_ptr<Record> vs = Read("00000001", ShaderKind::Vertex);
    EXPECT_EQ(vs->PresIndex, 26);
    EXPECT_EQ(vs->Preset.Id, 0x1Au);
    EXPECT_EQ(vs->Preset.Const[0], One);
    EXPECT_TRUE(vs->Preset.UseSepSettings);
    ASSERT_EQ(vs->DefinedTextures.size(), 1u);
    // TEX5 spells the number as 0x1A where the shader section has 26; both spellings must give the
    // same value.
    EXPECT_EQ(vs->DefinedTextures[0]->PresIndex, 26);
    EXPECT_EQ(vs->DefinedTextures[0]->Preset.Id, 0x1Au);
    EXPECT_EQ(vs->DefinedTextures[0]->Preset.Const[0], One);

    std::unique_ptr<Record> ps = Read("00000001", ShaderKind::Pixel);
    // A record filled from a pixel section has 0 here, while a texture listed by one has -1.
    // Neither number may be taken for a preset that was found, so the presets are checked to be
    // zero as well.
    EXPECT_EQ(ps->PresIndex, 0);
    ExpectZeroPreset(ps->Preset);
    ASSERT_EQ(ps->DefinedTextures.size(), 1u);
    EXPECT_EQ(ps->DefinedTextures[0]->PresIndex, -1);
    ExpectZeroPreset(ps->DefinedTextures[0]->Preset);

    std::unique_ptr<Record> missing = Read("00000002", ShaderKind::Vertex);
    // The index stays as written although its preset section does not exist; only the preset
    // itself remains zero.
    EXPECT_EQ(missing->PresIndex, 27);
    ExpectZeroPreset(missing->Preset);
    ASSERT_EQ(missing->DefinedTextures.size(), 1u);
    EXPECT_EQ(missing->DefinedTextures[0]->PresIndex, 27);
    ExpectZeroPreset(missing->DefinedTextures[0]->Preset);
}

// The list items are hexadecimal but the rule sections are named in decimal: 20 becomes 32 and
// leads to VBAB.32, 10 becomes 16 and 30 becomes 48. Rules stand in ascending order of the item,
// and an item counts only when a semicolon follows it.
TEST_F(ShaderSections, VBOffsetListNamesRuleSectionsInDecimal) {
    Load("[VSAB]\nGetVertex = 1\nVBOffsetList = 20;10;30;3\n"
         "[VBAB.16]\n"  // no keys: a rule with the defaults
         "[VBAB.32]\nOffset = 5\nCompareType = 2\nStartResW = 640\nStartResH = 480\n"
         "EndResW = 1920\nEndResH = 1080\nIsDisabledList = 1\nGetVertex = 0\n"
         "[VBAB.10]\nOffset = 99\n"  // the hexadecimal spelling names no rule
         "[VBAB.3]\nOffset = 99\n");  // 3 stands after the last ';'
    std::unique_ptr<Record> record = Read("AB", ShaderKind::Vertex);
    ASSERT_EQ(record->VBRules.size(), 2u);  // VBAB.48 is not in the file

    const VBRule& first = *record->VBRules[0];
    // Without an Offset key the rule takes the number of its list item, here 0x10.
    EXPECT_EQ(first.Offset, 16);
    EXPECT_EQ(first.CompareType, 4);
    EXPECT_EQ(first.StartResW, -1);
    EXPECT_EQ(first.StartResH, -1);
    EXPECT_EQ(first.EndResW, -1);
    EXPECT_EQ(first.EndResH, -1);
    EXPECT_FALSE(first.IsDisabledList);
    EXPECT_TRUE(first.GetVertex);  // the template's
    EXPECT_TRUE(first.Points.empty());

    const VBRule& second = *record->VBRules[1];
    // The Offset key replaces the item's 32. The rule still stands second although 5 is less than
    // 16, so the order comes from the list items and not from the final offsets.
    EXPECT_EQ(second.Offset, 5);
    EXPECT_EQ(second.CompareType, 2);
    EXPECT_EQ(second.StartResW, 640);
    EXPECT_EQ(second.StartResH, 480);
    EXPECT_EQ(second.EndResW, 1920);
    EXPECT_EQ(second.EndResH, 1080);
    EXPECT_TRUE(second.IsDisabledList);
    EXPECT_FALSE(second.GetVertex);
}

// Of the seven items three textures remain, in ascending order: 1, 20 and 30, read as hexadecimal.
// The items 00000001 and 1 are the same CRC, so the second is dropped; 123456789 has more than
// eight digits, zz is no number, and 40 has no semicolon after it.
TEST_F(ShaderSections, DefinedTexturesAreSortedAndTheFirstOfACrcStays) {
    Load("[VS01]\nDefinedTexturesVS = 30;00000001;1;123456789;zz;20;40\n"
         "[TEX00000001]\nIndex = 7\nDefOffset = 3\nPointsIndexList = 1;2;\nVBOffsetList = 1;\n"
         "[VB00000001.1]\nPointsList = 5;\n"
         "[TEX1]\nIndex = 9\nVBOffsetList = 1;2;\n"
         "[VB1.1]\nPointsList = 6;7;\n"
         "[VB1.2]\nPointsList = 8;\n"
         "[TEX30]\nIndex = 3\n"
         "[TEX40]\nIndex = 4\n");
    // Taken after Load, so that what the reader holds for the text is not counted against the
    // record.
    const long before = LiveAllocations;
    std::unique_ptr<Record> record = Read("01", ShaderKind::Vertex);
    ASSERT_EQ(record->DefinedTextures.size(), 3u);

    const DefinedTexture& first = *record->DefinedTextures[0];
    EXPECT_EQ(first.Crc, 1u);
    EXPECT_EQ(first.Index, 7);  // from the section of the first item, 00000001
    // The rule sections of a texture are named with the item as it is spelled in the list. Here
    // that is VB00000001.1 with the point 5; the sections VB1.1 and VB1.2 belong to the discarded
    // spelling and would give two rules.
    ASSERT_EQ(first.VBRules.size(), 1u);
    ASSERT_EQ(first.VBRules[0]->Points.size(), 1u);
    EXPECT_EQ(first.VBRules[0]->Points[0]->Value, 5u);

    // TEX20 is not in the file: a texture with the defaults.
    const DefinedTexture& second = *record->DefinedTextures[1];
    EXPECT_EQ(second.Crc, 0x20u);
    EXPECT_EQ(second.Index, -1);
    EXPECT_EQ(second.PresIndex, -1);
    EXPECT_FALSE(second.IsDisabledList);
    EXPECT_FALSE(second.GetVertex);
    EXPECT_TRUE(second.VBRules.empty());
    ExpectZeroPreset(second.Preset);

    EXPECT_EQ(record->DefinedTextures[2]->Crc, 0x30u);
    EXPECT_EQ(record->DefinedTextures[2]->Index, 3);

    // Destroying the template frees all it made, the discarded texture of item 1 included;
    // only the reader's groups (none here) outlive it.
    record.reset();
    EXPECT_EQ(LiveAllocations, before);
}

// IsDisabledList and GetVertex are handed down where a section has no key of its own: GetVertex
// from the template to its rules and textures, and both from a texture to its rules. Each level
// can override what it was handed.
TEST_F(ShaderSections, RulesOfTexturesAndTemplatesTakeTheirDefaultsFromTheirOwner) {
    Load("[VS02]\nGetVertex = 1\nVBOffsetList = 1;2;\nDefinedTexturesVS = A;B;\n"
         "[VB02.1]\n"
         "[VB02.2]\nIsDisabledList = 1\nGetVertex = 0\n"
         "[TEXA]\nIsDisabledList = 1\nVBOffsetList = 1;2;\n"
         "[VBA.1]\n"
         "[VBA.2]\nIsDisabledList = 0\n"
         "[TEXB]\nGetVertex = 0\nVBOffsetList = 1;\n"
         "[VBB.1]\n");
    std::unique_ptr<Record> record = Read("02", ShaderKind::Vertex);
    ASSERT_EQ(record->VBRules.size(), 2u);
    ASSERT_EQ(record->DefinedTextures.size(), 2u);
    const DefinedTexture& a = *record->DefinedTextures[0];
    const DefinedTexture& b = *record->DefinedTextures[1];
    EXPECT_TRUE(a.IsDisabledList);
    EXPECT_TRUE(a.GetVertex);  // the template's
    EXPECT_FALSE(b.IsDisabledList);
    EXPECT_FALSE(b.GetVertex);
    ASSERT_EQ(a.VBRules.size(), 2u);
    ASSERT_EQ(b.VBRules.size(), 1u);

    // VBA.1 has no keys, so it is disabled through TEXA and gets GetVertex through TEXA from VS02.
    // VBA.2 overrides only IsDisabledList and keeps the inherited GetVertex. VBB.1 gets 0 from
    // TEXB although the template says 1.
    struct Case { const char* rule; const VBRule* actual; bool isDisabled, getVertex; };
    const Case cases[] = {
        {"VB02.1", record->VBRules[0], false, true},
        {"VB02.2", record->VBRules[1], true, false},
        {"VBA.1", a.VBRules[0], true, true},
        {"VBA.2", a.VBRules[1], false, true},
        {"VBB.1", b.VBRules[0], false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.actual->IsDisabledList, c.isDisabled) << c.rule;
        EXPECT_EQ(c.actual->GetVertex, c.getVertex) << c.rule;
    }
}

// Groups are paired with points by their position in the two lists as written, before the points
// are sorted by value. A point without a group at its position gets DefaultGroup.
TEST_F(ShaderSections, APointsListReachesOnlyItsOwnRuleAndGroupsAreShared) {
    Load("[VS03]\nVBOffsetList = 1;2;\nDefinedTexturesVS = C;\n"
         "[VB03.1]\nGroupsList = 9;\nPointsList = 2;1;\n"
         "[VB03.2]\nPointsList = 3;\n"
         "[TEXC]\nVBOffsetList = 1;\n"
         "[VBC.1]\nGroupsList = 09;\nPointsList = 4;\n"
         "[GP9]\nConst1Reg = 1\n"
         "[GP09]\nConst1Reg = 2\n");
    std::unique_ptr<Record> record = Read("03", ShaderKind::Vertex);
    ASSERT_EQ(record->VBRules.size(), 2u);
    ASSERT_EQ(record->DefinedTextures.size(), 1u);
    ASSERT_EQ(record->DefinedTextures[0]->VBRules.size(), 1u);
    const VBRule& one = *record->VBRules[0];
    const VBRule& two = *record->VBRules[1];
    const VBRule& texture = *record->DefinedTextures[0]->VBRules[0];

    // One group for the id 9, read from the section that named it first (the template's rule).
    ASSERT_EQ(GroupRecordList.size(), 1u);
    // The ids 9 and 09 are the same number, so the second finds the record already made and GP09
    // is not read. Const1Reg would be 2 if it had been.
    GroupRecord* nine = GroupRecordList[0];
    EXPECT_EQ(nine->Const1Reg, 1);

    // The item 2 stands first in its list: it takes the rule's only group.
    ASSERT_EQ(one.Points.size(), 2u);
    EXPECT_EQ(one.Points[0]->Value, 1u);
    EXPECT_EQ(one.Points[0]->Group, &DefaultGroup);
    EXPECT_EQ(one.Points[1]->Value, 2u);
    EXPECT_EQ(one.Points[1]->Group, nine);
    ASSERT_EQ(two.Points.size(), 1u);
    EXPECT_EQ(two.Points[0]->Value, 3u);
    EXPECT_EQ(two.Points[0]->Group, &DefaultGroup);  // the groups of VB03.1 are not its own
    ASSERT_EQ(texture.Points.size(), 1u);
    EXPECT_EQ(texture.Points[0]->Value, 4u);
    EXPECT_EQ(texture.Points[0]->Group, nine);

    // The list of groups serves only while a rule is being read; afterwards the points hold the
    // pointers and the list must be empty.
    for (const VBRule* rule : {&one, &two, &texture}) EXPECT_TRUE(rule->Groups.empty());
}

// A built-in template starts with -1 in its General-based fields and with UseAsm on. Reading its
// section afterwards replaces these with the keys or the General values, just as for a template
// from a file.
TEST_F(ShaderSections, BuiltInTemplatesReadTheirOwnSections) {
    Load("[VS00000000]\nDefVSSampler = 2\n"
         "[PS00000000]\nDefPSSampler = 3\n"
         "[psffffffff]\nDefPSSampler = 4\n");
    struct Case { const char* path; const char* id; ShaderKind kind; int32_t sampler; };
    const Case cases[] = {
        {"AUTO", "00000000", ShaderKind::Vertex, 2},
        {"AUTO", "00000000", ShaderKind::Pixel, 3},
        {"DAUTO", "FFFFFFFF", ShaderKind::Pixel, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        std::unique_ptr<Record> record(MakeBuiltInTemplate(c.path, c.id));
        ASSERT_NE(record, nullptr);
        EXPECT_STREQ(record->Path, c.path);
        EXPECT_STREQ(record->Id, c.id);
        EXPECT_EQ(record->Crc, 0u);
        EXPECT_TRUE(record->UseAsm);
        // Checked before the read, because the read overwrites these fields; together with the
        // checks after it they show that the section, not the constructor, supplies the final
        // values.
        EXPECT_EQ(record->DefSampler, -1);
        EXPECT_EQ(record->DefViewSizeConst, -1);
        EXPECT_EQ(record->PresetConst1, -1);
        EXPECT_EQ(record->PresetConst2, -1);

        ReadShaderSection(reader_, *record, c.kind);
        EXPECT_EQ(record->DefSampler, c.sampler);
        EXPECT_EQ(record->DefViewSizeConst, c.kind == ShaderKind::Vertex ? 5 : 6);
        EXPECT_FALSE(record->UseAsm);  // the fixture's General UseAsm
    }
}

// Repeats one read with a single failing allocation, placed one step later each time. Whatever
// step fails, the textures that remain must be intact and in order, and nothing may stay
// allocated.
TEST_F(ShaderSections, OutOfMemoryLosesOnlyTheTextureBeingRead) {
    Load("[TEX1]\nIndex = 1\nVBOffsetList = 1;\n[VB1.1]\nGroupsList = 5;\nPointsList = 1;2;\n"
         "[TEX2]\nIndex = 2\nVBOffsetList = 1;\n[VB2.1]\nGroupsList = 6;\nPointsList = 3;\n"
         "[TEX3]\nIndex = 3\n");
    // Remembers whether some round really dropped exactly one texture. Without it the test could
    // pass although no failure ever struck inside an item.
    bool lostOne = false;
    // Let the n-th allocation of the read fail, for every n until the read needs no more.
    for (long n = 0;; ++n) {
        SCOPED_TRACE(n);
        // Taken after the trace and before the record, so whatever the trace holds is in both
        // counts, while the record has to be gone again by the second count.
        const long before = LiveAllocations;
        auto record = std::make_unique<Record>(nullptr, -1, -1, 0, "00000001", true);
        bool escaped = false;
        // Set only once the record exists, so the failure falls into the read and not into the
        // making of the record. With n = 0 the first allocation fails, with n = 1 the second.
        AllocationsBeforeFailure = n;
        try {
            ReadDefinedTextures(reader_, *record, "1;2;3;", ShaderKind::Vertex);
        } catch (const std::bad_alloc&) {
            escaped = true;  // outside any one item: the list walk itself
        }
        // A negative counter after the read means that the failure was used up. This must be noted
        // before the next line, which sets the counter to -1 itself to switch failures off.
        const bool failed = AllocationsBeforeFailure < 0;
        AllocationsBeforeFailure = -1;

        // What stays is listed in order, each texture read from its own section. (A failure
        // inside an id or name list loses only that list item, so rules may be missing.)
        struct Seen { uint32_t crc; int32_t index; size_t rules, points; } seen[3] = {};
        // The limit keeps the copy inside the array even if too many textures are listed; the true
        // size is asserted only after the memory has been counted.
        const size_t count = std::min<size_t>(record->DefinedTextures.size(), 3);
        for (size_t i = 0; i < count; ++i) {
            const DefinedTexture& texture = *record->DefinedTextures[i];
            seen[i] = {texture.Crc, texture.Index, texture.VBRules.size(),
                       texture.VBRules.empty() ? 0 : texture.VBRules[0]->Points.size()};
        }
        const size_t listed = record->DefinedTextures.size();
        // The record goes before the groups, because its points refer to them. The group records
        // belong to the global list, so destroying the record alone would leave them in the count,
        // and into the next round.
        record.reset();
        FreeGroupRecords();
        std::vector<GroupRecord*>().swap(GroupRecordList);  // its capacity is no leak
        const long after = LiveAllocations;

        EXPECT_EQ(after, before);  // nothing made for a lost item is left behind
        ASSERT_LE(listed, 3u);
        for (size_t i = 0; i < count; ++i) {
            // Each section TEXn has Index = n, so a texture that got its values from another one's
            // section shows a mismatch here.
            EXPECT_EQ(seen[i].index, static_cast<int32_t>(seen[i].crc));
            if (i > 0) {
                EXPECT_LT(seen[i - 1].crc, seen[i].crc);
            }
        }
        if (!failed) {
            // Nothing failed: the whole list.
            ASSERT_EQ(listed, 3u);
            // CRC, index, number of rules and points of the first rule. TEX1 has one rule with the
            // points 1 and 2, TEX2 one rule with the point 3, and TEX3 no rule.
            const Seen expected[] = {{1, 1, 1, 2}, {2, 2, 1, 1}, {3, 3, 0, 0}};
            for (size_t i = 0; i < 3; ++i) {
                EXPECT_EQ(seen[i].crc, expected[i].crc);
                EXPECT_EQ(seen[i].rules, expected[i].rules);
                EXPECT_EQ(seen[i].points, expected[i].points);
            }
            // The first round without a failure ends the loop, since a larger n would only repeat
            // it.
            break;
        }
        // One failed allocation may cost at most one texture when the exception was handled inside
        // the read. If it escaped, the walk stopped early and fewer may be listed, so no number is
        // demanded.
        if (!escaped) {
            EXPECT_GE(listed, 2u);
            lostOne = lostOne || listed == 2;
        }
        // Stops the test if the read never gets through without a failure, which would otherwise
        // loop forever.
        ASSERT_LT(n, 10000);
    }
    EXPECT_TRUE(lostOne);
}
}  // namespace
