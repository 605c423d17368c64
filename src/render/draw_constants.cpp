#include "render/draw_constants.h"

float FetchedConsts[FetchedConstCount][4] = {};
bool FetchedConstReset[FetchedConstCount] = {};
