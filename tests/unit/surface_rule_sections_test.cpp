/*
 * Loads settings text and checks the rules that LoadSurfaceModeRules builds from it in the three
 * global lists. A list key in [General] names the rules, and each name leads to a section whose
 * prefix depends on the list: SF, RT or DS. The flag passed to the loader selects whether the
 * Reset variants of the list keys are tried first. Every load replaces the lists, so a test may
 * load repeatedly without clearing them.
 */
#include "settings/surface_rule_sections.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "section_fixture.h"

namespace {
// The three rule lists emptied for the test and given back afterwards.
class SurfaceRuleSections : public SectionTest {
protected:
    void SetUp() override {
        // The base fixture is set up first and torn down last, so its state is there for as long
        // as the lists are swapped out.
        SectionTest::SetUp();
        saved_[0].swap(SurfaceCreationModeList);
        saved_[1].swap(RtCreationModeList);
        saved_[2].swap(DepthStencilSurfaceModeList);
    }
    void TearDown() override {
        SurfaceCreationModeList.swap(saved_[0]);
        RtCreationModeList.swap(saved_[1]);
        DepthStencilSurfaceModeList.swap(saved_[2]);
        SectionTest::TearDown();
    }

private:
    std::vector<SurfaceModeRule> saved_[3];
};

// Keeps order and duplicates, so one comparison checks the number of rules, their order and their
// names.
std::vector<std::string> Names(const std::vector<SurfaceModeRule>& rules) {
    std::vector<std::string> names;
    for (const SurfaceModeRule& rule : rules) names.push_back(rule.Name);
    return names;
}

// A condition of -1 is not tested, a forced size of 0 forces nothing, and an empty IndexList
// applies at every match: a rule with these defaults matches any request.
void ExpectDefaults(const SurfaceModeRule& rule) {
    for (int32_t field : {rule.Width, rule.Height, rule.Usage, rule.Format, rule.Pool, rule.ResStartWidth,
                          rule.ResStartHeight, rule.ResEndWidth, rule.ResEndHeight}) {
        EXPECT_EQ(field, -1);
    }
    EXPECT_EQ(rule.ForceWidth, 0);
    EXPECT_EQ(rule.ForceHeight, 0);
    EXPECT_EQ(rule.DefMode, 0);
    EXPECT_EQ(rule.MatchCount, 0);
    EXPECT_FALSE(rule.UseBackBufRes);
    EXPECT_FALSE(rule.ExceptSquare);
    EXPECT_FALSE(rule.IsDisabled);
    EXPECT_TRUE(rule.IndexList.empty());
}

// One list for each outcome of a reset: A takes the place of B and C, while a refused name and an
// empty value both fall back to the normal list.
const char* const ListsWithResetKeys =
    "[General]\n"
    "SurfaceCreationModeList = B;C;\n"
    "SurfaceCreationModeListReset = A;\n"
    "RtCreationModeList = main;\n"
    "RtCreationModeListReset = ninechars;\n"  // nine characters: no rule
    "DepthStencilSurfaceModeList = D;\n"
    "DepthStencilSurfaceModeListReset = \n";

TEST_F(SurfaceRuleSections, ResetListsReplaceTheNormalListsOnlyWhenTheyYieldARule) {
    Load(ListsWithResetKeys);
    // Without the flag the Reset keys are ignored, even the usable one.
    LoadSurfaceModeRules(reader_, false);
    EXPECT_EQ(Names(SurfaceCreationModeList), (std::vector<std::string>{"B", "C"}));
    EXPECT_EQ(Names(RtCreationModeList), (std::vector<std::string>{"main"}));
    EXPECT_EQ(Names(DepthStencilSurfaceModeList), (std::vector<std::string>{"D"}));

    // The second pass would show names piling up if a load appended to the lists, or a fallback
    // that works only once.
    for (int reset = 0; reset < 2; ++reset) {
        LoadSurfaceModeRules(reader_, true);
        EXPECT_EQ(Names(SurfaceCreationModeList), (std::vector<std::string>{"A"}));
        EXPECT_EQ(Names(RtCreationModeList), (std::vector<std::string>{"main"}));
        EXPECT_EQ(Names(DepthStencilSurfaceModeList), (std::vector<std::string>{"D"}));
    }
}

TEST_F(SurfaceRuleSections, EveryLoadMakesNewRulesWithFreshCounts) {
    Load(ListsWithResetKeys);
    LoadSurfaceModeRules(reader_, false);
    // Marks a rule that the next load makes again under the same name and position; a reused
    // object would still hold 5.
    SurfaceCreationModeList[0].MatchCount = 5;
    LoadSurfaceModeRules(reader_, false);
    ASSERT_EQ(SurfaceCreationModeList.size(), 2u);
    EXPECT_EQ(SurfaceCreationModeList[0].MatchCount, 0);

    // A file without any list empties all three.
    SettingsReader empty;
    // A separate reader is used because reader_ still holds the lists loaded above. With the flag
    // set, neither the Reset keys nor the normal ones are found.
    Load(empty, "[General]\nForceWidth = 1\n");
    LoadSurfaceModeRules(empty, true);
    EXPECT_TRUE(SurfaceCreationModeList.empty());
    EXPECT_TRUE(RtCreationModeList.empty());
    EXPECT_TRUE(DepthStencilSurfaceModeList.empty());
}

TEST_F(SurfaceRuleSections, EveryKeyOfARuleSection) {
    // Each value checked below differs from the rule's default, so a key that was not read would
    // show. Height is hexadecimal: 0x2D0 = 2*256 + 13*16 = 720. The three switches are written as
    // yes, 1 and on, and all of them read as true.
    Load("[General]\n"
         "RtCreationModeList = main;\n"
         "[RTMAIN]\n"  // the section of the name main, whatever its case
         "DefMode = 2\n"
         "Width = 1280\n"
         "Height = 0x2D0\n"
         "Levels = 3\n"
         "Usage = 1\n"
         "Index = 4\n"
         "Format = 21\n"
         "Pool = 0\n"
         "UseBackBufRes = yes\n"
         "IndexList = 1;A;1;\n"
         "ResStartWidth = 800\n"
         "ResStartHeight = 600\n"
         "ResEndWidth = 1920\n"
         "ResEndHeight = 1080\n"
         "ExceptSquare = 1\n"
         "ForceWidth = 1024\n"
         "ForceHeight = 768\n"
         "IsDisabled = on\n");
    LoadSurfaceModeRules(reader_, false);
    ASSERT_EQ(RtCreationModeList.size(), 1u);
    const SurfaceModeRule& rule = RtCreationModeList[0];
    EXPECT_EQ(rule.Name, "main");
    EXPECT_EQ(rule.DefMode, 2);
    EXPECT_EQ(rule.Width, 1280);
    EXPECT_EQ(rule.Height, 720);
    EXPECT_EQ(rule.Usage, 1);
    EXPECT_EQ(rule.Format, 21);
    EXPECT_EQ(rule.Pool, 0);
    EXPECT_TRUE(rule.UseBackBufRes);
    // A is read as 10, and the second 1 is dropped as a duplicate.
    EXPECT_EQ(rule.IndexList, (std::vector<uint32_t>{1, 10}));  // hexadecimal items
    EXPECT_EQ(rule.ResStartWidth, 800);
    EXPECT_EQ(rule.ResStartHeight, 600);
    EXPECT_EQ(rule.ResEndWidth, 1920);
    EXPECT_EQ(rule.ResEndHeight, 1080);
    EXPECT_TRUE(rule.ExceptSquare);
    EXPECT_EQ(rule.ForceWidth, 1024);
    EXPECT_EQ(rule.ForceHeight, 768);
    EXPECT_TRUE(rule.IsDisabled);
    EXPECT_EQ(rule.MatchCount, 0);
}

// The first list gives four rules: the repeated X stays, the gap between two semicolons is a rule
// with an empty name, and the final semicolon adds none. X reads [SFX] in one list and [DSX] in
// the other, hence modes 1 and 3.
TEST_F(SurfaceRuleSections, NamesReadTheirOwnListsSections) {
    Load("[General]\n"
         "SurfaceCreationModeList = X;X;;nosect;\n"
         "DepthStencilSurfaceModeList = X;\n"
         "[SFX]\n"
         "DefMode = 1\n"
         "Width = bad\n"  // a value its syntax refuses: the default
         "[SF]\n"  // the section of the empty name
         "DefMode = 2\n"
         "[DSX]\n"
         "DefMode = 3\n");
    LoadSurfaceModeRules(reader_, false);
    // Stops the test if the count is wrong, since the lines below index up to element 3.
    ASSERT_EQ(Names(SurfaceCreationModeList), (std::vector<std::string>{"X", "X", "", "nosect"}));
    EXPECT_EQ(SurfaceCreationModeList[0].DefMode, 1);
    // Only the refused key falls back to its default; DefMode from the same section is still
    // taken.
    EXPECT_EQ(SurfaceCreationModeList[0].Width, -1);
    EXPECT_EQ(SurfaceCreationModeList[1].DefMode, 1);
    EXPECT_EQ(SurfaceCreationModeList[2].DefMode, 2);
    ExpectDefaults(SurfaceCreationModeList[3]);  // no section of its own
    ASSERT_EQ(DepthStencilSurfaceModeList.size(), 1u);
    EXPECT_EQ(DepthStencilSurfaceModeList[0].DefMode, 3);
    EXPECT_TRUE(RtCreationModeList.empty());
}
}  // namespace
