#pragma once
#include <d3d9.h>
#include <d3dx9shader.h>

#include <cstdint>
#include <string>

#include "records/override_records.h"

// The file to build for a candidate template: the numbered variant "<path>.<count>" when it
// exists and opens with full access, else path itself.
std::string OverrideFileName(const char* path, int32_t count);

// Assembles (useAsm) or compiles (entry "main", profile) the file. The code buffer, or NULL
// on failure; the error text of a failed build is released.
ID3DXBuffer* BuildShaderFromFile(const char* file, bool useAsm, const char* profile);

// For a new pixel shader record: builds ".\ShaderOverride\VertexShaders\<id>.txt.ps" when it
// exists and creates it on the real device into record.PairedVertexShader (left NULL when
// any step fails).
void BuildPairedVertexShader(IDirect3DDevice9* device, ShaderOverrideRecord& record, const char* id, bool useAsm);
