/*
 * Builds a texture with two rules of three points each, deletes it, and checks that the one group
 * in GroupRecordList outlives it until FreeGroupRecords empties the list.
 */
#include "records/rule_records.h"

#include <gtest/gtest.h>

TEST(RuleRecords, RulesOwnTheirPointsAndGroupsBelongToTheList) {
    EXPECT_EQ(DefaultGroup.Id, 0xFFu);
    FreeGroupRecords();
    auto* shared = new GroupRecord();
    shared->Id = 0x10;
    GroupRecordList.push_back(shared);

    auto* texture = new DefinedTexture();
    for (int r = 0; r < 2; ++r) {
        auto* rule = new VBRule();
        for (uint32_t v = 0; v < 3; ++v) {
            auto* point = new PointRecord();
            point->Value = v;
            // Four points in all name the shared group, so deleting a group with its point would
            // free it more than once.
            point->Group = v < 2 ? shared : &DefaultGroup;
            rule->Points.push_back(point);
        }
        texture->VBRules.push_back(rule);
    }
    delete texture;  // deletes its rules and their points, never a group

    ASSERT_EQ(GroupRecordList.size(), 1u);
    EXPECT_EQ(GroupRecordList[0]->Id, 0x10u);
    FreeGroupRecords();
    EXPECT_TRUE(GroupRecordList.empty());
    EXPECT_EQ(DefaultGroup.Id, 0xFFu);
}
