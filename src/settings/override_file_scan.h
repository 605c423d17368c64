#pragma once
#include <cstdint>
#include <vector>

#include "records/override_records.h"

// The listing patterns of the two override folders, relative to the current folder and (for
// the load-directory rule) to the folder current at load.
constexpr const char* VertexOverridePattern = "ShaderOverride\\VertexShaders\\*.txt";
constexpr const char* PixelOverridePattern = "ShaderOverride\\PixelShaders\\*.txt";
constexpr const char* VertexOverrideRelativePattern = ".\\ShaderOverride\\VertexShaders\\*.txt";
constexpr const char* PixelOverrideRelativePattern = ".\\ShaderOverride\\PixelShaders\\*.txt";

// Appends one template per file that pattern (a path ending in "*.txt") lists, in the order
// the file search returns them: Id the first eight characters of the name, Crc that Id read
// as hexadecimal, Path the pattern's folder and the name. Folders, files without the archive
// or normal attribute and names that start with no hexadecimal number are skipped; a NULL or
// unmatched pattern adds nothing.
void EnumerateOverrideFiles(const char* pattern, TemplateList& list, int32_t sampler,
                            int32_t viewSizeConst);
