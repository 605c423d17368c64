#pragma once

// Keeps the module that holds this code mapped until the process ends, whatever FreeLibrary
// calls follow.
void PinOwnModule();

// Whether this code stays mapped until the process ends: it is part of the program's own
// executable, or PinOwnModule pinned its module. Only then may a thread of its own run it, since
// nothing ends such a thread before FreeLibrary unmaps the code.
bool OwnCodeStaysMapped();
