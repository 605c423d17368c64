/*
 * Defines the three surface rule lists, which all start out empty.
 */
#include "records/surface_mode_rule.h"

std::vector<SurfaceModeRule> SurfaceCreationModeList;
std::vector<SurfaceModeRule> RtCreationModeList;
std::vector<SurfaceModeRule> DepthStencilSurfaceModeList;
