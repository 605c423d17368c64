/*
 * Chooses the stereo creation mode for a new surface from a default and a list of rules.
 * ChooseSurfaceMode takes the default from StartingSurfaceMode and walks the whole list of the
 * kind: RuleMatches tests the request, the rule's counter goes up, and AppliesAtCount decides
 * whether this match takes effect. The counters live in the rules themselves, so the same request
 * can get another result later. SetSurfaceCreationMode is the separate step that hands a mode to
 * the driver.
 */
#include "stereo/surface_mode_rules.h"

#include "records/device_resource_state.h"
#include "settings/general.h"
#include "stereo/stereo_state.h"
#include "stereo/surface_creation_mode.h"

namespace {
bool IsTextureKind(SurfaceKind kind) {
    return kind == SurfaceKind::RenderTargetTexture || kind == SurfaceKind::DepthStencilTexture;
}

// -1 matches anything; other values by equality of the 32 bits.
bool FieldMatches(int32_t field, uint32_t value) { return field == -1 || static_cast<uint32_t>(field) == value; }

// The screen window; the bounds compare unsigned.
bool ScreenWithin(const SurfaceModeRule& rule) {
    // Only -1 leaves a bound open. Another negative bound turns into a huge unsigned number: -2
    // becomes 4294967294, which as a lower bound shuts out ordinary screen sizes.
    auto atLeast = [](uint32_t screen, int32_t bound) { return bound == -1 || screen >= static_cast<uint32_t>(bound); };
    auto atMost = [](uint32_t screen, int32_t bound) { return bound == -1 || screen <= static_cast<uint32_t>(bound); };
    return atLeast(ScreenWidth, rule.ResStartWidth) && atLeast(ScreenHeight, rule.ResStartHeight) &&
           atMost(ScreenWidth, rule.ResEndWidth) && atMost(ScreenHeight, rule.ResEndHeight);
}

bool RuleMatches(const SurfaceModeRule& rule, const SurfaceRequest& request) {
    // This flag replaces all the other tests: the rule's own size, format, usage, pool and screen
    // window are not looked at.
    if (rule.UseBackBufRes) return request.Width == ScreenWidth && request.Height == ScreenHeight;
    if (!FieldMatches(rule.Height, request.Height) || !FieldMatches(rule.Width, request.Width)) return false;
    const bool texture = IsTextureKind(request.Kind);
    if (texture && !FieldMatches(rule.Usage, request.Usage)) return false;
    if (!FieldMatches(rule.Format, request.Format)) return false;
    if (texture && !FieldMatches(rule.Pool, request.Pool)) return false;
    if (!ScreenWithin(rule)) return false;
    return !(texture && rule.ExceptSquare && request.Width == request.Height);
}

// Expects MatchCount to include the present match. For a counter that began at 0, an IndexList of
// 1 and 3 applies the rule to the first and third match only.
bool AppliesAtCount(const SurfaceModeRule& rule) {
    if (rule.IndexList.empty()) return true;
    const uint32_t count = static_cast<uint32_t>(rule.MatchCount);
    for (uint32_t index : rule.IndexList) {
        if (index == count) return true;
    }
    return false;
}
}  // namespace

std::vector<SurfaceModeRule>& SurfaceRulesFor(SurfaceKind kind) {
    switch (kind) {
    case SurfaceKind::RenderTarget: return RtCreationModeList;
    case SurfaceKind::DepthStencilSurface: return DepthStencilSurfaceModeList;
    // Both texture kinds share this list.
    default: return SurfaceCreationModeList;
    }
}

int32_t StartingSurfaceMode(const SurfaceRequest& request) {
    // Tested before the kind, so a 1024x1024 depth-stencil surface also starts with the square
    // mode, while 1x1 goes on to its kind's default.
    if (request.Width == request.Height && request.Width > 1) return DefSquareSurfaceMode;
    switch (request.Kind) {
    case SurfaceKind::RenderTargetTexture: return DefSurfaceCreationMode;
    case SurfaceKind::RenderTarget: return DefRtCreationMode;
    default: return DefDepthStencilSurfaceMode;
    }
}

SurfaceModeChoice ChooseSurfaceMode(SurfaceRequest& request) {
    SurfaceModeChoice choice = {StartingSurfaceMode(request), false};
    const bool texture = IsTextureKind(request.Kind);
    for (SurfaceModeRule& rule : SurfaceRulesFor(request.Kind)) {
        if (!RuleMatches(rule, request)) continue;
        // Counted in 32 unsigned bits: a counter that runs over wraps instead of overflowing.
        rule.MatchCount = static_cast<int32_t>(static_cast<uint32_t>(rule.MatchCount) + 1u);
        const bool applies = AppliesAtCount(rule);
        // Assigned at each match, not accumulated: a later rule that matches without applying sets
        // Wrap back to false but leaves Mode as it was.
        if (texture) choice.Wrap = applies && rule.IsDisabled;
        if (!applies) continue;
        choice.Mode = rule.DefMode;
        // Both sizes must be non-zero; a rule that gives only one of them leaves the request's
        // size alone.
        if (rule.ForceWidth != 0 && rule.ForceHeight != 0) {
            request.Width = static_cast<uint32_t>(rule.ForceWidth);
            request.Height = static_cast<uint32_t>(rule.ForceHeight);
        }
    }
    return choice;
}

void SetSurfaceCreationMode(int32_t mode) {
    if (mode == LastSurfaceCreationMode) return;
    SendSurfaceCreationMode(CurrentStereoState ? CurrentStereoState->Handle : nullptr, mode);
}
