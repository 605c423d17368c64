#pragma once

// The full settings load, run once before the first wrapped factory call.
void LoadSettings();
