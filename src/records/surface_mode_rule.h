#pragma once
#include <cstdint>
#include <string>
#include <vector>

// One surface creation mode rule: which surfaces it matches, at which of its matches it
// applies, and what it then does. Built by the settings reader, matched by the surface
// creations.
struct SurfaceModeRule {
    int32_t Width = -1, Height = -1;  // -1: any
    int32_t ForceWidth = 0, ForceHeight = 0;  // both non-zero: the size an applying rule sets
    int32_t Usage = -1;   // texture list only; -1: any
    int32_t Format = -1;  // -1: any
    int32_t Pool = -1;    // texture list only; -1: any
    int32_t MatchCount = 0;  // creations matched since the rule was read
    bool UseBackBufRes = false;  // matches exactly the screen-sized surfaces, tests nothing else
    bool ExceptSquare = false;   // texture list only: never matches width == height
    bool IsDisabled = false;     // texture list only: an applying rule wraps the texture
    int32_t ResStartWidth = -1, ResStartHeight = -1;  // least screen size; -1: no bound
    int32_t ResEndWidth = -1, ResEndHeight = -1;      // greatest screen size; -1: no bound
    std::vector<uint32_t> IndexList;  // the match counts at which it applies; empty: every match
    int32_t DefMode = 0;  // the surface creation mode it sets when it applies
    std::string Name;     // the name-list item that names its section, at most 8 characters
};

// The rule lists, in the order the settings file names them; each owns its rules.
extern std::vector<SurfaceModeRule> SurfaceCreationModeList;      // render-target and depth-stencil textures
extern std::vector<SurfaceModeRule> RtCreationModeList;           // render targets
extern std::vector<SurfaceModeRule> DepthStencilSurfaceModeList;  // depth-stencil surfaces
