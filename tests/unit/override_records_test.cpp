/*
 * Checks how shader override records own their shaders, copy vertex rules and are kept in two
 * kinds of list. The record tests build objects on a recording Direct3D 9 device and read its call
 * log and live-object count to see what a deletion released. The copy tests build a template,
 * duplicate it with CopyVBRule and compare points by address as well as by content, since points
 * belong to one record while groups are shared. The list tests cover live records, ordered by game
 * shader address, and templates, looked up by CRC. Neither list's removal calls delete a live
 * record, so these tests free such records themselves.
 */
#include "records/override_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "rec_d3d9.h"

namespace {
const DWORD VertexCode[] = {0xFFFE0300, 0x0000FFFF};
const DWORD PixelCode[] = {0xFFFF0300, 0x0000FFFF};

// AddRef followed by Release leaves the count as it was, and Release returns it. Both calls are
// made on the object itself, so any check on the number of Release calls has to come before this
// one.
ULONG RefCount(IUnknown* object) {
    object->AddRef();
    return object->Release();
}

// The result serves only as a value to compare and sort by; a call through it would go to memory
// that holds no object.
IUnknown* At(uintptr_t address) { return reinterpret_cast<IUnknown*>(address); }

// A live record keyed by a made-up address: it holds no object, so destroying it touches none.
ShaderOverrideRecord* KeyedRecord(uintptr_t gameShader) {
    auto* record = new ShaderOverrideRecord(nullptr, 0, -1, 0, "KEY", true);
    // Deleting a record does not release its GameShader, which is what lets a number stand here in
    // place of an object.
    record->GameShader = At(gameShader);
    return record;
}

std::vector<uintptr_t> Keys(const std::vector<ShaderOverrideRecord*>& list) {
    std::vector<uintptr_t> keys;
    for (const ShaderOverrideRecord* record : list) keys.push_back(reinterpret_cast<uintptr_t>(record->GameShader));
    return keys;
}

// Each record may appear in the list only once, or it would be deleted twice. Clearing afterwards
// leaves the caller no dangling pointers.
void DestroyAll(std::vector<ShaderOverrideRecord*>& list) {
    for (ShaderOverrideRecord* record : list) delete record;
    list.clear();
}
}  // namespace

TEST(OverrideRecord, ConstructorCopiesPathAndAtMostEightCharactersOfTheId) {
    char path[] = "ShaderOverride\\PixelShaders\\0A1B2C3D.txt";
    // The id passed here is longer than the field keeps: "0A1B2C3D-extra" is cut after its eighth
    // character, and the string comparison below also shows that the cut text is terminated.
    ShaderOverrideRecord record(path, 3, 17, 0x0A1B2C3Du, "0A1B2C3D-extra", false);
    path[0] = 'X';  // the record keeps a copy of its own
    EXPECT_STREQ(record.Path, "ShaderOverride\\PixelShaders\\0A1B2C3D.txt");
    EXPECT_STREQ(record.Id, "0A1B2C3D");
    EXPECT_EQ(record.DefSampler, 3);
    EXPECT_EQ(record.DefViewSizeConst, 17);
    EXPECT_EQ(record.Crc, 0x0A1B2C3Du);
    EXPECT_FALSE(record.UseAsm);
    // The defaults that sections without these keys keep.
    EXPECT_EQ(record.PresetConst1, -1);
    // For the indices and registers -1 means "not set", because 0 is itself a usable number.
    EXPECT_EQ(record.PresetConst2, -1);
    EXPECT_EQ(record.TexCounterReg, -1);
    EXPECT_EQ(record.GetMatrixFromReg, -1);
    EXPECT_EQ(record.MatrixReg, -1);
    EXPECT_EQ(record.MatchCount, 0);
    EXPECT_TRUE(record.UseDefinedOnly);
    EXPECT_EQ(record.ValForDefined, 0);
    EXPECT_EQ(record.ValNotDefined, 1);
    EXPECT_EQ(record.DefStage, 0);
    EXPECT_EQ(record.PresIndex, 0);
    EXPECT_EQ(record.GameShader, nullptr);
    EXPECT_EQ(record.ReplacementShader, nullptr);

    // A record without a file has a null path, which must stay null and not become an empty
    // string. The id has exactly eight characters, the longest that fits uncut.
    ShaderOverrideRecord fromText(nullptr, 0, -1, 0, "FFFFFFFF", true);
    EXPECT_EQ(fromText.Path, nullptr);
    EXPECT_STREQ(fromText.Id, "FFFFFFFF");
}

// Each case builds a record by hand, deletes it and then reads from the log which objects received
// a Release. The record has to tell its own replacement from a borrowed one by comparing what it
// holds, since no flag is set here.
TEST(OverrideRecord, DestructionReleasesOnlyTheShadersTheRecordHoldsAReferenceTo) {
    struct Case {
        const char* name;
        bool ownReplacement;  // false: the device refused it, the record names the game's shader
        bool paired;
    };
    const Case cases[] = {
        {"own replacement and paired shader", true, true},
        {"refused replacement and paired shader", false, true},
        {"refused replacement alone", false, false},
    };
    IDirect3DDevice9Ex* device = RecNewDevice();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset to null for each case, because a case creates only the objects it needs and the
        // checks after the deletion ask about all three pointers.
        IDirect3DPixelShader9 *game = nullptr, *replacement = nullptr;
        IDirect3DVertexShader9* paired = nullptr;
        ASSERT_EQ(device->CreatePixelShader(PixelCode, &game), D3D_OK);
        if (c.ownReplacement) {
            ASSERT_EQ(device->CreatePixelShader(PixelCode, &replacement), D3D_OK);
        }
        if (c.paired) {
            ASSERT_EQ(device->CreateVertexShader(VertexCode, &paired), D3D_OK);
        }

        auto* record = new ShaderOverrideRecord(nullptr, 0, -1, 0, "00000000", true);
        // These assignments add no reference. The references from creating the replacement and the
        // paired shader pass to the record, while the one on the game's shader stays with the
        // test.
        record->GameShader = game;
        record->ReplacementShader = c.ownReplacement ? static_cast<IUnknown*>(replacement) : game;
        record->PairedVertexShader = paired;
        game->AddRef();  // so that a release in error shows in the count instead of freeing it
        // Taken after everything for this case exists, so the later difference is due to the
        // deletion alone.
        int liveBefore = Rec_LiveObjects();
        // Starts a fresh log, so that the Release counts below cover the deletion and nothing from
        // setup or an earlier case.
        Rec_Reset();
        delete record;

        // Must come before RefCount, which itself calls Release on this shader.
        EXPECT_EQ(RecCallsOn("Release", game), 0);
        ULONG left = RefCount(game);
        // One reference from CreatePixelShader and one from the extra AddRef; a record that
        // released the borrowed shader would leave 1.
        EXPECT_EQ(left, 2u);
        EXPECT_EQ(RecCallsOn("Release", replacement), c.ownReplacement ? 1 : 0);  // none when there is none
        EXPECT_EQ(RecCallsOn("Release", paired), c.paired ? 1 : 0);
        // The number of objects freed is 2 in the first case, 1 in the second (paired shader only)
        // and 0 in the third.
        EXPECT_EQ(Rec_LiveObjects(), liveBefore - (c.ownReplacement ? 1 : 0) - (c.paired ? 1 : 0));
        // Gives back however many references are really left, so a failed expectation above does
        // not leak the shader or release it too often.
        for (; left > 0; --left) game->Release();
    }
    device->Release();
    Rec_Reset();
}

namespace {
// A template record as the settings load leaves it: two vertex rules and one defined texture
// with a rule of its own, their points naming listed groups and the default group.
struct TemplateFixture : ::testing::Test {
    void SetUp() override {
        // Leaves the global list empty, so that indexes 0 and 1 below are the groups made here.
        saved.swap(GroupRecordList);
        for (uint32_t id : {0x10u, 0x11u}) {
            auto* group = new GroupRecord();
            group->Id = id;
            group->Const1X = static_cast<float>(id);
            GroupRecordList.push_back(group);
        }
        source.VBRules.push_back(Rule(100, {GroupRecordList[0], GroupRecordList[1]}));
        // DefaultGroup is named by address and is not an entry of GroupRecordList, so a copy must
        // carry the pointer over and not look it up in the list.
        source.VBRules.push_back(Rule(200, {&DefaultGroup, GroupRecordList[0]}));
        auto* texture = new DefinedTexture();
        texture->Crc = 0xCAFE;
        // One group appears twice in this rule, so freeing groups through their points would free
        // it twice.
        texture->VBRules.push_back(Rule(300, {GroupRecordList[1], &DefaultGroup, GroupRecordList[1]}));
        source.DefinedTextures.push_back(texture);
    }
    // The groups must be freed before the swap, or the saved ones would go instead. The source
    // record is destroyed only after this, while its points still name the freed groups, so
    // destroying a record must not read through a point's group.
    void TearDown() override {
        FreeGroupRecords();
        GroupRecordList.swap(saved);
    }

    // Point values count up from firstValue, which makes each point recognisable: 300 with three
    // groups gives 300, 301 and 302. The caller takes over the rule and its points.
    static VBRule* Rule(uint32_t firstValue, std::initializer_list<GroupRecord*> groups) {
        auto* rule = new VBRule();
        rule->Offset = static_cast<int32_t>(firstValue);
        uint32_t value = firstValue;
        for (GroupRecord* group : groups) {
            auto* point = new PointRecord();
            point->Value = value++;
            point->Group = group;
            rule->Points.push_back(point);
        }
        return rule;
    }

    // A live copy of source as shader creation makes it: every rule copied with CopyVBRule.
    ShaderOverrideRecord* LiveCopy() const {
        // The caller owns the result. Rules and defined textures are new objects, while the points
        // copied into them go on naming the template's groups.
        auto* live = new ShaderOverrideRecord(nullptr, 0, -1, 0, "LIVE", true);
        for (const VBRule* rule : source.VBRules) {
            live->VBRules.push_back(new VBRule());
            CopyVBRule(*live->VBRules.back(), *rule);
        }
        for (const DefinedTexture* texture : source.DefinedTextures) {
            auto* copy = new DefinedTexture();
            copy->Crc = texture->Crc;
            for (const VBRule* rule : texture->VBRules) {
                copy->VBRules.push_back(new VBRule());
                CopyVBRule(*copy->VBRules.back(), *rule);
            }
            live->DefinedTextures.push_back(copy);
        }
        return live;
    }

    // Walks the record's own rules first and then those of its textures. A template and its copy
    // are walked alike, so the same index names matching points: 100, 101, 200, 201, 300, 301,
    // 302.
    static std::vector<const PointRecord*> PointsOf(const ShaderOverrideRecord& record) {
        std::vector<const PointRecord*> points;
        for (const VBRule* rule : record.VBRules) points.insert(points.end(), rule->Points.begin(), rule->Points.end());
        for (const DefinedTexture* texture : record.DefinedTextures)
            for (const VBRule* rule : texture->VBRules)
                points.insert(points.end(), rule->Points.begin(), rule->Points.end());
        return points;
    }

    std::vector<GroupRecord*> saved;  // whatever the list held before, put back afterwards
    ShaderOverrideRecord source{nullptr, 0, -1, 0, "TEMPLATE", true};
};
}  // namespace

TEST_F(TemplateFixture, DestroyingACopyFreesOnlyItsOwnPointsAndKeepsEveryGroup) {
    std::vector<const PointRecord*> sourcePoints = PointsOf(source);
    // Two points in each of the two vertex rules and three in the texture's rule.
    ASSERT_EQ(sourcePoints.size(), 7u);
    // Values and groups are saved apart from the points, so that later checks do not depend on the
    // template still being intact.
    std::vector<uint32_t> values;
    std::vector<const GroupRecord*> groups;
    for (const PointRecord* point : sourcePoints) {
        values.push_back(point->Value);
        groups.push_back(point->Group);
    }

    // The second round copies the template after the first copy was deleted, so damage done by
    // that deletion shows in the new copy too.
    for (int copies = 0; copies < 2; ++copies) {
        ShaderOverrideRecord* live = LiveCopy();
        std::vector<const PointRecord*> livePoints = PointsOf(*live);
        ASSERT_EQ(livePoints.size(), sourcePoints.size());
        for (size_t i = 0; i < livePoints.size(); ++i) {
            // Each point has one owner: no copy holds a point of its template, nor one twice.
            for (const PointRecord* own : sourcePoints) EXPECT_NE(livePoints[i], own);
            // A point held twice by one copy would be deleted twice.
            for (size_t j = i + 1; j < livePoints.size(); ++j) EXPECT_NE(livePoints[i], livePoints[j]);
            EXPECT_EQ(livePoints[i]->Value, values[i]);
            EXPECT_EQ(livePoints[i]->Group, groups[i]);  // groups are shared
        }
        delete live;
    }

    // The template's points and every group are as they were.
    std::vector<const PointRecord*> after = PointsOf(source);
    // Compares addresses first; the loop below then reads the points themselves, which would fail
    // if a copy had freed them.
    ASSERT_EQ(after, sourcePoints);
    for (size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i]->Value, values[i]);
        EXPECT_EQ(after[i]->Group, groups[i]);
    }
    ASSERT_EQ(GroupRecordList.size(), 2u);
    EXPECT_EQ(GroupRecordList[0]->Id, 0x10u);
    // Each group's constant was set from its id, so 0x10 reads back as 16 and 0x11 as 17.
    EXPECT_EQ(GroupRecordList[0]->Const1X, 16.0f);
    EXPECT_EQ(GroupRecordList[1]->Id, 0x11u);
    EXPECT_EQ(GroupRecordList[1]->Const1X, 17.0f);
    EXPECT_EQ(DefaultGroup.Id, 0xFFu);
}

TEST(CopyVBRule, CopiesTheRuleAndNewPointsWithTheirPresetOnlyWhenOneIsNamed) {
    // These groups live on the stack, so neither a rule nor a point may delete the group it names.
    GroupRecord first, second;
    VBRule source;
    source.Offset = 12;
    source.StartResW = 640;
    source.StartResH = 480;
    source.EndResW = 1920;
    source.EndResH = 1200;
    source.CompareType = 2;
    source.GetVertex = true;
    source.IsDisabledList = true;
    source.Groups = {&first, &second};

    // Every field of the source points' presets set, so that a field copied in error shows.
    PresetRecord full;
    full.Id = 0x2A;
    full.HoldConvergence = 1.5f;
    full.HoldSeparation = 2.5f;
    // Each constant gets a different value, so one copied to the wrong index is noticed.
    for (int i = 0; i < PresetConstCount; ++i) full.Const[i] = 0x3F800000u + i;
    full.UseSepSettings = true;
    full.SaveSepSettings = true;
    full.Convergence = 0x40400000u;
    full.Separation = 0x42C80000u;
    full.UseByDef = true;
    struct PointCase {
        int32_t presIndex;
        bool expectPreset;
    };
    // A preset counts as named from index 0 upwards: -1 copies none, and 0 is the boundary that a
    // test for "greater than zero" would miss.
    const PointCase points[] = {{-1, false}, {5, true}, {0, true}};
    for (size_t i = 0; i < std::size(points); ++i) {
        auto* point = new PointRecord();
        // Groups alternate, values run 10, 20, 30 and only the middle point has GetVertex off, so
        // points that were swapped or copied from a neighbour differ somewhere.
        point->Group = i % 2 ? &second : &first;
        point->Value = 10 * static_cast<uint32_t>(i + 1);
        point->GetVertex = i != 1;
        point->PresIndex = points[i].presIndex;
        point->Preset = full;
        source.Points.push_back(point);
    }

    VBRule dest;
    CopyVBRule(dest, source);

    EXPECT_EQ(dest.Offset, 12);
    EXPECT_EQ(dest.StartResW, 640);
    EXPECT_EQ(dest.StartResH, 480);
    EXPECT_EQ(dest.EndResW, 1920);
    EXPECT_EQ(dest.EndResH, 1200);
    EXPECT_EQ(dest.CompareType, 2);
    EXPECT_TRUE(dest.GetVertex);
    EXPECT_TRUE(dest.IsDisabledList);
    EXPECT_EQ(dest.Groups, (std::vector<GroupRecord*>{&first, &second}));
    ASSERT_EQ(dest.Points.size(), std::size(points));
    for (size_t i = 0; i < std::size(points); ++i) {
        SCOPED_TRACE(points[i].presIndex);
        const PointRecord* copy = dest.Points[i];
        EXPECT_NE(copy, source.Points[i]);
        EXPECT_EQ(copy->Group, source.Points[i]->Group);
        EXPECT_EQ(copy->Value, 10 * (i + 1));
        EXPECT_EQ(copy->GetVertex, i != 1);
        EXPECT_EQ(copy->PresIndex, points[i].presIndex);

        // Only the value fields travel; the hold values and the two switches stay zero.
        PresetRecord expected;
        // For the point with index -1, expected stays as constructed, so its copy must show an
        // untouched preset although the source point's preset is filled in.
        if (points[i].expectPreset) {
            expected.Id = 0x2A;
            for (int k = 0; k < PresetConstCount; ++k) expected.Const[k] = 0x3F800000u + k;
            expected.UseSepSettings = true;
            expected.Convergence = 0x40400000u;
            expected.Separation = 0x42C80000u;
        }
        const PresetRecord& got = copy->Preset;
        EXPECT_EQ(got.Id, expected.Id);
        EXPECT_EQ(got.HoldConvergence, 0.0f);
        EXPECT_EQ(got.HoldSeparation, 0.0f);
        EXPECT_EQ(std::memcmp(got.Const, expected.Const, sizeof got.Const), 0);
        EXPECT_EQ(got.UseSepSettings, expected.UseSepSettings);
        EXPECT_FALSE(got.SaveSepSettings);
        EXPECT_EQ(got.Convergence, expected.Convergence);
        EXPECT_EQ(got.Separation, expected.Separation);
        EXPECT_FALSE(got.UseByDef);
    }
}

// The same five addresses go in by three routes and must end in one order; a second record for a
// listed address must then be turned away.
TEST(LiveRecordList, InsertionKeepsAscendingUnsignedOrderAndRefusesAnEqualShader) {
    struct Case {
        const char* name;
        std::vector<uintptr_t> inserted;
    };
    // Addresses above 0x80000000 would sort first if compared as signed.
    const Case cases[] = {
        {"descending", {0xF0000000, 0x90000000, 0x7FFFFFF0, 0x00400000, 0x00000010}},
        {"ascending", {0x00000010, 0x00400000, 0x7FFFFFF0, 0x90000000, 0xF0000000}},
        {"mixed", {0x7FFFFFF0, 0xF0000000, 0x00000010, 0x90000000, 0x00400000}},
    };
    const std::vector<uintptr_t> sorted = {0x00000010, 0x00400000, 0x7FFFFFF0, 0x90000000, 0xF0000000};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ShaderOverrideRecord*> list;
        for (uintptr_t address : c.inserted) EXPECT_TRUE(InsertLiveRecord(list, KeyedRecord(address)));
        EXPECT_EQ(Keys(list), sorted);

        // Repeats every address in the full list, so a duplicate is tried at the first, the last
        // and the middle positions.
        for (uintptr_t address : c.inserted) {
            std::vector<ShaderOverrideRecord*> before = list;
            ShaderOverrideRecord* again = KeyedRecord(address);
            EXPECT_FALSE(InsertLiveRecord(list, again));
            EXPECT_EQ(list, before);
            // A refused record is not taken over by the list, so the caller still has to delete
            // it.
            delete again;
        }
        DestroyAll(list);
    }
}

// Removal takes the very record given, not another listed under its game shader's address.
TEST(LiveRecordList, RemovalTakesTheGivenRecordAndAnUnlistedOneChangesNothing) {
    std::vector<ShaderOverrideRecord*> list;
    for (uintptr_t address : {0x1000u, 0x2000u, 0x3000u, 0x4000u}) InsertLiveRecord(list, KeyedRecord(address));
    // Keeps the pointers in ascending address order, so all[1] is the record for 0x2000, and keeps
    // them reachable once they leave the list.
    const std::vector<ShaderOverrideRecord*> all = list;

    // 0x0 sorts before every entry and 0x5000 after the last. 0x2000 finds a listed record with an
    // equal key that is still a different object, so matching the address alone is not enough.
    for (uintptr_t unlisted : {0x0u, 0x2000u, 0x5000u}) {
        ShaderOverrideRecord* other = KeyedRecord(unlisted);
        EXPECT_FALSE(RemoveLiveRecord(list, other));
        EXPECT_EQ(list, all);
        delete other;
    }

    EXPECT_TRUE(RemoveLiveRecord(list, all[1]));
    EXPECT_EQ(list, (std::vector<ShaderOverrideRecord*>{all[0], all[2], all[3]}));
    // The search for 0x2000 now ends at the record for 0x3000, which must be left in place.
    EXPECT_FALSE(RemoveLiveRecord(list, all[1]));
    // Removal only unlinks the record; it is still alive and belongs to the caller.
    delete all[1];
    EXPECT_TRUE(RemoveLiveRecord(list, all[3]));
    EXPECT_EQ(list, (std::vector<ShaderOverrideRecord*>{all[0], all[2]}));
    delete all[3];

    // Reset's emptying leaves the records alive for the wrappers that hold them.
    ClearLiveRecords(list);
    EXPECT_TRUE(list.empty());
    // Reads a record after the list was emptied, which is valid only because clearing deletes
    // nothing.
    EXPECT_EQ(all[0]->GameShader, At(0x1000));
    delete all[0];
    delete all[2];
}

// The templates of a CRC are found in list order, whatever order the CRCs were listed in, and
// the search stops at the first one taken.
TEST(TemplateList, TheTemplatesOfACrcAreVisitedInListOrderUntilOneIsTaken) {
    // Repeated CRCs are spread out and not in numeric order, and both ends of the 32-bit range
    // occur as ordinary keys.
    const uint32_t crcs[] = {0x50u, 0x10u, 0xFFFFFFFFu, 0x50u, 0x0u, 0x10u, 0x50u};
    TemplateList list;
    std::vector<ShaderOverrideRecord*> made;
    for (uint32_t crc : crcs) {
        made.push_back(new ShaderOverrideRecord(nullptr, 0, -1, crc, "T", true));
        list.push_back(made.back());
    }
    EXPECT_EQ(std::vector<ShaderOverrideRecord*>(list.begin(), list.end()), made);

    // Positions are indexes into crcs: 0x50 stands at 0, 3 and 6. 0x11 and 0x4F are absent but lie
    // next to listed values, so a search that settles for the nearest key would fail.
    const struct {
        uint32_t crc;
        std::vector<size_t> positions;
    } cases[] = {{0x50u, {0, 3, 6}}, {0x10u, {1, 5}}, {0xFFFFFFFFu, {2}}, {0x0u, {4}}, {0x11u, {}}, {0x4Fu, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.crc);
        std::vector<ShaderOverrideRecord*> expected;
        for (size_t position : c.positions) expected.push_back(made[position]);
        std::vector<ShaderOverrideRecord*> visited;
        // Returning false from the callback declines the record and moves on to the next; the call
        // itself returns false when no record was taken.
        EXPECT_FALSE(list.ForEachMatching(c.crc, [&](ShaderOverrideRecord* record) {
            visited.push_back(record);
            return false;
        }));
        EXPECT_EQ(visited, expected);
        if (expected.empty()) continue;
        // Taking the first ends the search there.
        visited.clear();
        EXPECT_TRUE(list.ForEachMatching(c.crc, [&](ShaderOverrideRecord* record) {
            visited.push_back(record);
            return true;
        }));
        EXPECT_EQ(visited, std::vector<ShaderOverrideRecord*>{expected[0]});
    }

    // This deletes the records as well as emptying the list, so the pointers in made must not be
    // used from here on.
    DestroyTemplates(list);
    EXPECT_TRUE(list.empty());
    // The callback would take whatever it is offered, so a false result means that no record was
    // offered for a CRC that had three.
    EXPECT_FALSE(list.ForEachMatching(0x50u, [](ShaderOverrideRecord*) { return true; }));
}
