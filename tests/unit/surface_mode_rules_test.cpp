/*
 * Checks how a surface request and the rule lists together give a creation mode, a possibly forced
 * size and the decision to wrap. Each test fills global lists or defaults, builds a request and
 * passes it to ChooseSurfaceMode, which writes to both sides: forced sizes into the request, match
 * counts into the rules in the list. Requests are therefore made or copied afresh before each
 * independent choice. The fixture empties the lists first, so a test sees just the rules it put
 * there.
 */
#include "stereo/surface_mode_rules.h"

#include <gtest/gtest.h>

#include <vector>

#include "records/device_resource_state.h"
#include "settings/general.h"

namespace {
constexpr uint32_t Rt = 1, Ds = 2;  // D3DUSAGE_RENDERTARGET, D3DUSAGE_DEPTHSTENCIL
constexpr uint32_t A8R8G8B8 = 21, X8R8G8B8 = 22, D24S8 = 75;
constexpr uint32_t PoolDefault = 0, PoolManaged = 1;

// The rule lists, the four default modes and the screen size given to each test and put back.
class SurfaceModeRules : public ::testing::Test {
protected:
    // The saved_ vectors start empty, so each swap stores the real list and leaves the global one
    // empty in one step. The same swap in TearDown brings the real list back, and the test's rules
    // go away with the fixture.
    void SetUp() override {
        saved_[0].swap(SurfaceCreationModeList);
        saved_[1].swap(RtCreationModeList);
        saved_[2].swap(DepthStencilSurfaceModeList);
        // With all four defaults at 0, a result of 0 in the rule tests means that no rule set the
        // mode.
        DefSurfaceCreationMode = DefRtCreationMode = DefDepthStencilSurfaceMode = DefSquareSurfaceMode = 0;
        // The screen window and back buffer cases below are written around this 1280x720 size.
        ScreenWidth = 1280;
        ScreenHeight = 720;
    }
    void TearDown() override {
        SurfaceCreationModeList.swap(saved_[0]);
        RtCreationModeList.swap(saved_[1]);
        DepthStencilSurfaceModeList.swap(saved_[2]);
        DefSurfaceCreationMode = DefRtCreationMode = DefDepthStencilSurfaceMode = DefSquareSurfaceMode = 0;
        ScreenWidth = ScreenHeight = 0;
    }

private:
    std::vector<SurfaceModeRule> saved_[3];
};

// The kind follows from the usage: exactly Ds gives a depth-stencil texture, any other value a
// render target texture. Both kinds are matched against SurfaceCreationModeList, though a
// depth-stencil texture starts from the depth-stencil default mode.
SurfaceRequest Texture(uint32_t w, uint32_t h, uint32_t usage = Rt, uint32_t format = A8R8G8B8,
                       uint32_t pool = PoolDefault) {
    return {usage == Ds ? SurfaceKind::DepthStencilTexture : SurfaceKind::RenderTargetTexture, w, h, usage, format,
            pool};
}
// Usage and pool are filled with 0 because the lists for plain surfaces do not test them.
SurfaceRequest Surface(SurfaceKind kind, uint32_t w, uint32_t h, uint32_t format = A8R8G8B8) {
    return {kind, w, h, 0, format, 0};
}

// A rule that matches everything and sets mode.
SurfaceModeRule AnyRule(int32_t mode = 1) {
    // Relies on a new rule having every condition unset; callers then narrow the one they are
    // interested in.
    SurfaceModeRule rule;
    rule.DefMode = mode;
    return rule;
}

TEST_F(SurfaceModeRules, StartingModes) {
    // Four different values, so the resulting mode tells which default was picked.
    DefSurfaceCreationMode = 11;
    DefRtCreationMode = 12;
    DefDepthStencilSurfaceMode = 13;
    DefSquareSurfaceMode = 14;
    struct Case { SurfaceRequest request; int32_t mode; };
    const Case cases[] = {
        {Texture(256, 128, Rt), 11},
        {Texture(256, 128, Ds), 13},
        {Surface(SurfaceKind::RenderTarget, 256, 128), 12},
        {Surface(SurfaceKind::DepthStencilSurface, 256, 128), 13},
        {Texture(512, 512, Ds), 14},  // square: not the depth-stencil default
        {Surface(SurfaceKind::RenderTarget, 2, 2), 14},
        {Surface(SurfaceKind::RenderTarget, 1, 1), 12},  // 1x1 is no square
        {Texture(0, 0, Rt), 11},
    };
    for (const Case& c : cases) {
        // ChooseSurfaceMode may change the size in its request, so it gets a copy and the table
        // stays constant.
        SurfaceRequest request = c.request;
        EXPECT_EQ(StartingSurfaceMode(request), c.mode) << request.Width << "x" << request.Height;
        // No rule: the starting mode stays.
        EXPECT_EQ(ChooseSurfaceMode(request).Mode, c.mode);
    }
}

TEST_F(SurfaceModeRules, WhatEachRuleTests) {
    struct Case {
        const char* what;
        // Narrows a rule that matches everything. The lambdas capture nothing, which lets them
        // convert to this plain function pointer.
        void (*setup)(SurfaceModeRule&);
        SurfaceRequest request;
        bool matches;
    };
    // Two results are easy to misjudge. A ResStartWidth of -2 becomes 4294967294 when compared
    // unsigned, so a 1280 wide screen lies below it; only -1 means unset. And 1x1 counts as square
    // for ExceptSquare, although it does not when the starting mode is chosen.
    const Case cases[] = {
        {"any", [](SurfaceModeRule&) {}, Texture(64, 32), true},
        {"width", [](SurfaceModeRule& r) { r.Width = 64; }, Texture(64, 32), true},
        {"other width", [](SurfaceModeRule& r) { r.Width = 32; }, Texture(64, 32), false},
        {"height", [](SurfaceModeRule& r) { r.Height = 64; }, Texture(64, 32), false},
        {"usage", [](SurfaceModeRule& r) { r.Usage = Ds; }, Texture(64, 32, Ds), true},
        {"other usage", [](SurfaceModeRule& r) { r.Usage = Rt; }, Texture(64, 32, Ds), false},
        {"format", [](SurfaceModeRule& r) { r.Format = D24S8; }, Texture(64, 32, Ds, D24S8), true},
        {"other format", [](SurfaceModeRule& r) { r.Format = A8R8G8B8; }, Texture(64, 32, Rt, X8R8G8B8), false},
        {"pool", [](SurfaceModeRule& r) { r.Pool = PoolManaged; }, Texture(64, 32, Rt, A8R8G8B8, PoolManaged),
         true},
        {"other pool", [](SurfaceModeRule& r) { r.Pool = PoolManaged; }, Texture(64, 32), false},
        // Usage and pool are tested by the texture list only; the format by every list.
        {"render target usage", [](SurfaceModeRule& r) { r.Usage = Ds; r.Pool = PoolManaged; },
         Surface(SurfaceKind::RenderTarget, 64, 32), true},
        {"render target format", [](SurfaceModeRule& r) { r.Format = D24S8; },
         Surface(SurfaceKind::RenderTarget, 64, 32), false},
        {"depth-stencil format", [](SurfaceModeRule& r) { r.Format = D24S8; },
         Surface(SurfaceKind::DepthStencilSurface, 64, 32, D24S8), true},
        // The screen window compares the 1280x720 screen, not the surface.
        {"screen in window", [](SurfaceModeRule& r) {
             // Both ends of the window are inclusive: start and end equal the screen size here and
             // the rule still matches. The next cases move one bound by one, to 1281 and 719, and
             // the match is lost.
             r.ResStartWidth = 1280; r.ResStartHeight = 720; r.ResEndWidth = 1280; r.ResEndHeight = 720; },
         Texture(64, 32), true},
        {"screen too narrow", [](SurfaceModeRule& r) { r.ResStartWidth = 1281; }, Texture(64, 32), false},
        {"screen too tall", [](SurfaceModeRule& r) { r.ResEndHeight = 719; }, Texture(64, 32), false},
        {"bound compared unsigned", [](SurfaceModeRule& r) { r.ResStartWidth = -2; }, Texture(64, 32), false},
        {"except square, 1x1", [](SurfaceModeRule& r) { r.ExceptSquare = true; }, Texture(1, 1), false},
        {"except square, 64x32", [](SurfaceModeRule& r) { r.ExceptSquare = true; }, Texture(64, 32), true},
        {"except square, render target", [](SurfaceModeRule& r) { r.ExceptSquare = true; },
         Surface(SurfaceKind::RenderTarget, 64, 64), true},
        // With UseBackBufRes only the screen size counts.
        {"back buffer size", [](SurfaceModeRule& r) { r.UseBackBufRes = true; r.Format = A8R8G8B8; r.Width = 5; },
         Texture(1280, 720, Rt, X8R8G8B8), true},
        {"not the back buffer size", [](SurfaceModeRule& r) { r.UseBackBufRes = true; r.Format = A8R8G8B8; },
         Texture(1280, 721), false},
        {"back buffer square", [](SurfaceModeRule& r) { r.UseBackBufRes = true; r.ExceptSquare = true; },
         Texture(1280, 720), true},
    };
    for (const Case& c : cases) {
        // Mode 7 cannot be confused with the starting mode 0, so it proves that the rule applied.
        SurfaceModeRule rule = AnyRule(7);
        c.setup(rule);
        SurfaceRulesFor(c.request.Kind) = {rule};
        SurfaceRequest request = c.request;
        EXPECT_EQ(ChooseSurfaceMode(request).Mode, c.matches ? 7 : 0) << c.what;
        // The list holds its own copy of the rule, so the count has to be read there; the local
        // rule stays at 0.
        EXPECT_EQ(SurfaceRulesFor(c.request.Kind)[0].MatchCount, c.matches ? 1 : 0) << c.what;
        SurfaceRulesFor(c.request.Kind).clear();
    }
}

// Matches are numbered from 1, and the number is compared with IndexList. Call 1 is in {1, 3}, so
// the second rule sets 1; call 2 is in {2}, so the first sets 2 and the second leaves it; call 3
// gives 1 again. An empty list applies at every match.
TEST_F(SurfaceModeRules, IndexListPicksTheMatchesARuleAppliesAt) {
    SurfaceModeRule rule = AnyRule(2);
    rule.IndexList = {2};
    RtCreationModeList = {rule, AnyRule(1)};
    RtCreationModeList[1].IndexList = {1, 3};
    const int32_t expected[] = {1, 2, 1};  // the second rule at 1 and 3, the first at 2
    for (int32_t mode : expected) {
        SurfaceRequest request = Surface(SurfaceKind::RenderTarget, 64, 32);
        EXPECT_EQ(ChooseSurfaceMode(request).Mode, mode);
    }
    EXPECT_EQ(RtCreationModeList[0].MatchCount, 3);  // every match counts
    EXPECT_EQ(RtCreationModeList[1].MatchCount, 3);
}

// Rules run in list order on the same request. The first matches 640x480 and forces 1024x1024,
// which is what the second asks for, so the second sets mode 2.
TEST_F(SurfaceModeRules, ALaterRuleSeesTheSizeAnEarlierOneForced) {
    SurfaceModeRule first = AnyRule(1);
    first.ForceWidth = first.ForceHeight = 1024;
    SurfaceModeRule second = AnyRule(2);
    second.Width = second.Height = 1024;
    SurfaceModeRule notForcing = AnyRule(2);
    notForcing.ForceWidth = 1280;  // ForceHeight 0: the size stays
    DepthStencilSurfaceModeList = {first, second, notForcing};
    SurfaceRequest request = Surface(SurfaceKind::DepthStencilSurface, 640, 480);
    EXPECT_EQ(ChooseSurfaceMode(request).Mode, 2);
    EXPECT_EQ(request.Width, 1024u);
    EXPECT_EQ(request.Height, 1024u);
    // The third rule also sets mode 2, so this count, not the mode, shows that the second rule
    // matched.
    EXPECT_EQ(DepthStencilSurfaceModeList[1].MatchCount, 1);

    // Tested against the size before the first rule, the second would not have matched.
    DepthStencilSurfaceModeList = {second, first};
    // The earlier call left 1024x1024 in the request; without a new one the second rule would
    // match at once.
    request = Surface(SurfaceKind::DepthStencilSurface, 640, 480);
    EXPECT_EQ(ChooseSurfaceMode(request).Mode, 1);
    EXPECT_EQ(DepthStencilSurfaceModeList[0].MatchCount, 0);
}

// Every matching rule decides anew: the result is true only if it applies and is disabled. A rule
// that matches without applying therefore clears an earlier true, while one that does not match
// leaves it alone.
TEST_F(SurfaceModeRules, TheLastMatchingRuleDecidesTheWrapper) {
    // The defaults make a rule that matches any width and applies at every match. Index lists {2}
    // and {5} miss the first match, and width 99 misses the 64 wide request.
    auto disabled = [](bool isDisabled, std::vector<uint32_t> indexList = {}, int32_t width = -1) {
        SurfaceModeRule rule = AnyRule();
        rule.IsDisabled = isDisabled;
        rule.IndexList = indexList;
        rule.Width = width;
        return rule;
    };
    struct Case { const char* what; std::vector<SurfaceModeRule> rules; bool wrap; };
    const Case cases[] = {
        {"none", {}, false},
        {"applies disabled", {disabled(true)}, true},
        {"applies enabled", {disabled(false)}, false},
        {"matches without applying", {disabled(true, {2})}, false},
        {"a later match does not apply", {disabled(true), disabled(false, {5})}, false},
        {"a later rule does not match", {disabled(true), disabled(false, {}, 99)}, true},
        {"a later enabled rule applies", {disabled(true), disabled(false)}, false},
    };
    for (const Case& c : cases) {
        // Assigning copies the rules with their counts at 0, so each case sees match number 1,
        // which the index list cases depend on.
        SurfaceCreationModeList = c.rules;
        SurfaceRequest request = Texture(64, 32, Ds);
        EXPECT_EQ(ChooseSurfaceMode(request).Wrap, c.wrap) << c.what;
    }
}
}  // namespace
