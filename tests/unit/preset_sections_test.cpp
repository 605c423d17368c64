/*
 * Checks how preset, point and group sections of a settings file become records. A rule's group
 * list is parsed first and its point list second, because a point picks its group by its position
 * in the list. ReadPointSection then follows PresIndex to a preset section and falls back on the
 * rule or on defaults where the file is silent. Groups go into the global GroupRecordList and are
 * shared between rules by number, so the tests that count its entries depend on what was parsed
 * before. Float values are compared as bits, because a value that is not set is a NaN.
 */
#include "settings/preset_sections.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "section_fixture.h"
#include "word32.h"

namespace {
constexpr uint32_t One = 0x3F800000;       // 1.0f
constexpr uint32_t MinusOne = 0xBF800000;  // -1.0f
// What the readers store for a constant, convergence or separation that is missing or malformed.
// Seen as a float it is a NaN and would not equal itself, hence the Word32 comparisons further
// down.
constexpr uint32_t NotSet = 0xFFFFFFFF;

using PresetSections = SectionTest;

// A preset whose every field differs from what a reader would put there.
PresetRecord Sentinel() {
    PresetRecord preset;
    preset.Id = 0x77;
    preset.HoldConvergence = 1.5f;
    preset.HoldSeparation = 2.5f;
    for (uint32_t& value : preset.Const) value = 0x11111111;
    preset.UseSepSettings = preset.SaveSepSettings = preset.UseByDef = true;
    preset.Convergence = 0x22222222;
    preset.Separation = 0x33333333;
    return preset;
}

// Goes field by field, so a failure names the field that differs, and for the constants the index
// as well.
void ExpectSamePreset(const PresetRecord& actual, const PresetRecord& expected) {
    EXPECT_EQ(actual.Id, expected.Id);
    EXPECT_EQ(actual.HoldConvergence, expected.HoldConvergence);
    EXPECT_EQ(actual.HoldSeparation, expected.HoldSeparation);
    for (int i = 0; i < PresetConstCount; ++i) EXPECT_EQ(actual.Const[i], expected.Const[i]) << i;
    EXPECT_EQ(actual.UseSepSettings, expected.UseSepSettings);
    EXPECT_EQ(actual.SaveSepSettings, expected.SaveSepSettings);
    EXPECT_EQ(actual.UseByDef, expected.UseByDef);
    EXPECT_EQ(actual.Convergence, expected.Convergence);
    EXPECT_EQ(actual.Separation, expected.Separation);
}

TEST_F(PresetSections, PresetReadsEveryKeyAndLeavesTheHoldValues) {
    // Section names, key names and hex digits are mixed in case on purpose. Const8 has the right
    // length but stops being hex after four digits, so 0x1234 is kept, while the short Const2 and
    // Separation values count as not set.
    Load("[pres1a]\n"
         "const1 = 0x3F800000\n"
         "Const3 = 0xbf800000\n"
         "Const8 = 0x1234ZZZZ\n"
         "Const2 = 0x3F80000\n"  // seven digits: not set
         "Const2UseAdjustor = 5\n"
         "Convergence = 0x40000000\n"
         "Separation = 0x0\n"
         "UseSepSettings = yes\n"
         "SaveSepSettings = on\n"
         "UseByDef = 1\n");
    PresetRecord preset = Sentinel();
    ReadPresetSection(reader_, preset, 0x1A);

    // Starts from the sentinel, so the fields not changed below, such as the two hold values, are
    // expected to be left untouched.
    PresetRecord expected = Sentinel();
    expected.Id = 0x1A;
    // Const1 to Const8 in order. The fourth to seventh are not in the section, and they become
    // NotSet rather than keeping their old value.
    const uint32_t constants[] = {One, NotSet, MinusOne, NotSet, NotSet, NotSet, NotSet, 0x1234};
    std::copy(std::begin(constants), std::end(constants), expected.Const);
    expected.Convergence = 0x40000000;
    expected.Separation = NotSet;
    ExpectSamePreset(preset, expected);

    // The switches default to off in a section that does not set them.
    SettingsReader bare;
    Load(bare, "[PRES2]\nConst1 = 0x3F800000\n");
    // The switches are true again before this read, so a false afterwards must have been written
    // by the reader.
    preset = Sentinel();
    ReadPresetSection(bare, preset, 2);
    EXPECT_FALSE(preset.UseSepSettings);
    EXPECT_FALSE(preset.SaveSepSettings);
    EXPECT_FALSE(preset.UseByDef);
    EXPECT_EQ(preset.Convergence, NotSet);
}

TEST_F(PresetSections, PresetSectionIsNamedByTheIdWithoutLeadingZeros) {
    struct Case { const char* header; bool read; };
    const Case cases[] = {
        {"[PRES1A]", true},
        {"[pres1a]", true},
        {"[PRES001A]", false},
        {"[PRES26]", false},  // the id is hexadecimal
        {"[PRES]", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        // A new reader for each case, so that a section accepted earlier cannot answer for a later
        // header.
        SettingsReader reader;
        Load(reader, std::string(c.header) + "\nConst1 = 0x3F800000\n");
        PresetRecord preset = Sentinel();
        ReadPresetSection(reader, preset, 0x1A);
        // If no section matches, the preset must stay as it was, Id included. If one does,
        // whatever it lacks is reset to its default.
        PresetRecord expected = Sentinel();
        if (c.read) {
            expected.Id = 0x1A;
            for (uint32_t& value : expected.Const) value = NotSet;
            expected.Const[0] = One;
            expected.UseSepSettings = expected.SaveSepSettings = expected.UseByDef = false;
            expected.Convergence = expected.Separation = NotSet;
        }
        ExpectSamePreset(preset, expected);
    }
}

TEST_F(PresetSections, PointSectionIsNamedByEightDigitsAndDefaultsToTheRule) {
    // The point's value 0x1A is spelled out to eight digits, PT0000001A, whereas the preset's name
    // has no padding. PresIndex 26 is decimal and equals 0x1A, so it leads to PRES1A.
    Load("[pt0000001a]\n"
         "PresIndex = 26\n"
         "GetVertex = 0\n"
         "AddOffset = 3\n"
         "AddPoint = 4\n"
         "[PT1B]\n"  // never read: the name has too few digits
         "PresIndex = 26\n"
         "GetVertex = 0\n"
         "[PRES1A]\n"
         "Const1 = 0x3F800000\n");
    GroupRecord first;
    VBRule rule;
    rule.GetVertex = true;
    rule.Groups = {&first};

    // The last argument is the position in rule.Groups, here 0 for the only group. The caller owns
    // the point returned.
    std::unique_ptr<PointRecord> point(ReadPointSection(0x1A, reader_, rule, 0));
    EXPECT_EQ(point->Value, 0x1Au);
    EXPECT_EQ(point->Group, &first);
    EXPECT_EQ(point->PresIndex, 26);
    EXPECT_EQ(point->Preset.Id, 0x1Au);
    EXPECT_EQ(point->Preset.Const[0], One);
    EXPECT_EQ(point->Preset.Const[1], NotSet);
    EXPECT_FALSE(point->GetVertex);

    // PT0000001B does not exist, so GetVertex comes from the rule, which has it on. Position 1
    // lies past the single group.
    point.reset(ReadPointSection(0x1B, reader_, rule, 1));
    EXPECT_EQ(point->Value, 0x1Bu);
    EXPECT_EQ(point->Group, &DefaultGroup);  // beyond the rule's groups
    EXPECT_EQ(point->PresIndex, -1);
    ExpectZeroPreset(point->Preset);
    EXPECT_TRUE(point->GetVertex);
}

TEST_F(PresetSections, PointPresIndexIsALong) {
    struct Case { const char* value; int32_t presIndex; bool preset; };
    const Case cases[] = {
        {"26", 26, true},
        {"0x1A", 26, true},
        {"1A", -1, false},    // not a long: no preset
        {"27", 27, false},    // names PRES1B, which the file does not have
        {"-1", -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        SettingsReader reader;
        Load(reader, std::string("[PT00000001]\nPresIndex = ") + c.value +
                         "\n[PRES1A]\nConst1 = 0x3F800000\nUseByDef = 1\n");
        // The rule has no groups and GetVertex is off, so what the checks below see comes from the
        // sections.
        VBRule rule;
        std::unique_ptr<PointRecord> point(ReadPointSection(1, reader, rule, 0));
        // The index is kept even when its section is missing: 27 stays 27 while the preset remains
        // zero. Reading PresIndex alone therefore does not tell whether a preset was found.
        EXPECT_EQ(point->PresIndex, c.presIndex);
        if (c.preset) {
            EXPECT_EQ(point->Preset.Id, 0x1Au);
            EXPECT_EQ(point->Preset.Const[0], One);
            EXPECT_TRUE(point->Preset.UseByDef);
        } else {
            ExpectZeroPreset(point->Preset);
        }
    }
}

TEST_F(PresetSections, PointsPairWithTheGroupsByTheirPositionInTheList) {
    constexpr int Default = -1;  // the point takes DefaultGroup
    struct Point { uint32_t value; int groupEntry; };
    struct Case {
        const char* groups;
        const char* points;
        std::vector<Point> expected;  // ascending by value
    };
    // Position counts items, not points made. In "10;zz;20;" the zz makes no point but uses up
    // entry 1, so 20 gets entry 2. In "123456789;5;" the overlong item is dropped before counting,
    // and 5 gets entry 0.
    const Case cases[] = {
        // The repeated 10 makes no point but uses up entry 3: 40 takes entry 4.
        {"A;B;C;D;E;", "30;10;20;10;40;", {{0x10, 1}, {0x20, 2}, {0x30, 0}, {0x40, 4}}},
        {"A;", "1;2;", {{1, 0}, {2, Default}}},
        {"A;B;", "123456789;5;", {{5, 0}}},  // the nine-character item does not count
        {"A;B;C;", "zz;;7;", {{7, 2}}},      // items without a number do count
        {"1;01;", "1;2;3;", {{1, 0}, {2, 1}, {3, Default}}},
        {"left;left;7;", "10;zz;20;", {{0x10, 0}, {0x20, 2}}},
        {"", "5;6", {{5, Default}}},  // text after the last ';' is no item
        {"A;", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.groups) + " / " + c.points);
        // Empties the global list, so that a number such as 1 is not answered by a group from an
        // earlier case.
        FreeGroupRecords();
        VBRule rule;
        // The groups have to be in place before the points are parsed, since each point looks up
        // its group at that moment.
        ParseGroupsList(reader_, rule.Groups, c.groups);
        ParsePointsList(rule, reader_, c.points);
        ASSERT_EQ(rule.Points.size(), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i) {
            const Point& e = c.expected[i];
            EXPECT_EQ(rule.Points[i]->Value, e.value);
            // at() throws for an entry that does not exist, where plain indexing would read past
            // the end of the vector.
            const GroupRecord* group =
                e.groupEntry == Default ? &DefaultGroup : rule.Groups.at(e.groupEntry);
            EXPECT_EQ(rule.Points[i]->Group, group) << "point " << e.value;
        }
    }
}

TEST_F(PresetSections, ARepeatedPointKeepsTheFirstAndReadsItsSectionOnce) {
    Load("[PT00000010]\nGetVertex = 1\n");
    VBRule rule;
    ParsePointsList(rule, reader_, "10;");
    ASSERT_EQ(rule.Points.size(), 1u);
    PointRecord* first = rule.Points[0];
    // Items are hexadecimal with or without 0x and leading zeros, so both are again 0x10. The same
    // pointer below shows that the point was neither replaced nor added twice.
    ParsePointsList(rule, reader_, "0x10;010;");
    ASSERT_EQ(rule.Points.size(), 1u);
    EXPECT_EQ(rule.Points[0], first);
    EXPECT_TRUE(first->GetVertex);
}

TEST_F(PresetSections, AGroupIdIsReadOnceAndSharedAnItemWithoutANumberNever) {
    Load("[GP1]\nConst1Reg = 5\n"
         "[GP01]\nConst1Reg = 9\n"
         "[GPleft]\nConst1Reg = 3\n"
         "[GP0]\nConst1Reg = 4\n"
         "[GP00]\nConst1Reg = 8\n");

    // 1 and 01 are one id: GP1 is read, GP01 never.
    std::vector<GroupRecord*> first, second;
    // The rule's list gets an entry for each item, here the same group twice, while the global
    // list gains a single group. Positions thus still match those of the points.
    ParseGroupsList(reader_, first, "1;01;");
    ASSERT_EQ(GroupRecordList.size(), 1u);
    GroupRecord* one = GroupRecordList[0];
    EXPECT_EQ(first, (std::vector<GroupRecord*>{one, one}));
    EXPECT_EQ(one->Id, 1u);
    EXPECT_TRUE(one->HasId);
    // The 5 comes from GP1. A 9 would mean that the second spelling had been read as well.
    EXPECT_EQ(one->Const1Reg, 5);

    // Another rule naming the same id shares the group read for the first.
    ParseGroupsList(reader_, second, "01;");
    EXPECT_EQ(second, (std::vector<GroupRecord*>{one}));
    EXPECT_EQ(GroupRecordList.size(), 1u);

    // Names without a number: a group of their own each, read from the section as written.
    std::vector<GroupRecord*> names;
    ParseGroupsList(reader_, names, "left;left;");
    ASSERT_EQ(names.size(), 2u);
    EXPECT_NE(names[0], names[1]);
    for (GroupRecord* group : names) {
        EXPECT_FALSE(group->HasId);
        EXPECT_EQ(group->Const1Reg, 3);
    }
    // One group for the number 1 and one for each of the two items named left.
    EXPECT_EQ(GroupRecordList.size(), 3u);

    // The id 0 is an id like any other: the groups without a number (whose Id is 0 too) do not
    // answer for it, and the group it makes answers for 00.
    std::vector<GroupRecord*> zeros;
    // Three items but two new groups, one for zz and one for 0, which brings the global list from
    // 3 to 5.
    ParseGroupsList(reader_, zeros, "zz;0;00;");
    ASSERT_EQ(zeros.size(), 3u);
    GroupRecord* zero = zeros[1];
    EXPECT_NE(zero, zeros[0]);
    EXPECT_EQ(zeros[2], zero);
    for (GroupRecord* group : names) EXPECT_NE(zero, group);
    EXPECT_EQ(zero->Id, 0u);
    // HasId is what tells this group from those without a number, because Id is 0 in both.
    EXPECT_TRUE(zero->HasId);
    // Read from GP0, the first spelling met. GP00 would have given 8.
    EXPECT_EQ(zero->Const1Reg, 4);
    EXPECT_FALSE(zeros[0]->HasId);
    EXPECT_EQ(zeros[0]->Const1Reg, -1);  // GPzz is not in the file
    EXPECT_EQ(GroupRecordList.size(), 5u);
    for (GroupRecord* group : first) EXPECT_EQ(group, one);  // earlier rules keep theirs
}

TEST_F(PresetSections, GroupSectionKeepsTheBitsOfEveryFloat) {
    // Const1Z would lose its exact bits if the value went through a float conversion on the way,
    // since that may turn a signalling NaN into a quiet one.
    Load("[GP7]\n"
         "DefVal1 = 3\n"
         "DefVal2 = 4\n"
         "Const1Reg = 12\n"
         "Const2Reg = 0x10\n"
         "Const1X = 0x3F800000\n"
         "Const1Y = 0xBF800000\n"
         "Const1Z = 0x7F800001\n"  // a signalling NaN: kept as written, not made quiet
         "Const1W = 0xFFFFFFFF\n"
         "Const2X = 0x00000001\n"  // the smallest denormal
         "Const2Y = 0x1234\n"      // not a hex32 literal: not set
         "[GPDEF]\n"
         "Const2Reg = 3\n"
         "Const1X = 0x3F800000\n");
    GroupRecord group;
    // Set beforehand to show that reading a section leaves identity alone: whoever makes the group
    // has to fill in Id and HasId.
    group.Id = 0x55;
    group.HasId = true;
    // The section is chosen by the name passed here, not by the group's Id, which is deliberately
    // different.
    ReadGroupSection(reader_, group, "gp7");
    EXPECT_EQ(group.Id, 0x55u);
    EXPECT_TRUE(group.HasId);
    EXPECT_EQ(group.Const1Reg, 12);
    EXPECT_EQ(group.Const2Reg, 16);
    EXPECT_EQ(Word32(group.Const1X), One);
    EXPECT_EQ(Word32(group.Const1Y), MinusOne);
    EXPECT_EQ(Word32(group.Const1Z), 0x7F800001u);
    EXPECT_EQ(Word32(group.Const1W), NotSet);
    EXPECT_EQ(Word32(group.Const2X), 0x00000001u);
    EXPECT_EQ(Word32(group.Const2Y), NotSet);
    EXPECT_EQ(Word32(group.Const2Z), NotSet);
    EXPECT_EQ(Word32(group.Const2W), NotSet);

    // DefaultGroup is global and may hold values from elsewhere, so it is put back to its initial
    // state before reading.
    DefaultGroup = GroupRecord();
    ReadDefaultGroup(reader_);
    EXPECT_EQ(DefaultGroup.Id, 0xFFu);
    EXPECT_EQ(DefaultGroup.Const1Reg, -1);
    EXPECT_EQ(DefaultGroup.Const2Reg, 3);
    // The same key has another value in GP7's neighbours, so this also shows that the value came
    // from GPDEF.
    EXPECT_EQ(Word32(DefaultGroup.Const1X), One);
    EXPECT_EQ(Word32(DefaultGroup.Const2W), NotSet);
}

TEST_F(PresetSections, EmptyReaderGivesTheDefaults) {
    SettingsReader empty;
    PresetRecord preset = Sentinel();
    ReadPresetSection(empty, preset, 1);
    // With no section to read, the preset is left as it was, and not even its Id is set.
    ExpectSamePreset(preset, Sentinel());

    VBRule rule;
    ParseGroupsList(empty, rule.Groups, "3;");
    // Two points meet one group: 3 takes it and 4 falls back on DefaultGroup. Missing sections do
    // not keep the points from being made.
    ParsePointsList(rule, empty, "3;4;");
    ASSERT_EQ(rule.Points.size(), 2u);
    const GroupRecord& group = *rule.Groups[0];
    EXPECT_EQ(group.Const1Reg, -1);
    EXPECT_EQ(group.Const2Reg, -1);
    EXPECT_EQ(Word32(group.Const1X), NotSet);
    EXPECT_EQ(rule.Points[0]->Group, &group);
    EXPECT_EQ(rule.Points[1]->Group, &DefaultGroup);
    for (const PointRecord* point : rule.Points) {
        EXPECT_EQ(point->PresIndex, -1);
        EXPECT_FALSE(point->GetVertex);
        ExpectZeroPreset(point->Preset);
    }
}
}  // namespace
