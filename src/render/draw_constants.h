#pragma once

// Constants the per-draw work reads from one shader's registers and writes to another's,
// kept across draws; an element whose reset flag is set is zeroed at every Present.
constexpr int FetchedConstCount = 3;
extern float FetchedConsts[FetchedConstCount][4];
extern bool FetchedConstReset[FetchedConstCount];
