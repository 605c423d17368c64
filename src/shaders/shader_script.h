#pragma once
#include <cstddef>
#include <string>

// The user's Lua scripts that rewrite a created shader's disassembly.
constexpr const char* VertexShaderScriptName = "VSscript.lua";
constexpr const char* PixelShaderScriptName = "PSscript.lua";

// The script's path by the load-directory rule (the bare name without GetCurDirAtLoad).
// False when the path cannot be composed.
bool ShaderScriptPath(const char* scriptName, std::string& path);

// Whether the script file exists now. The pipeline asks before disassembling, so that a game
// without scripts pays nothing for them.
bool ShaderScriptExists(const char* scriptName);

// ShaderScriptExists as the pipeline asks it for every created shader: under Wine a lookup of
// a missing file costs more than creating the shader, and games create thousands while
// loading, so an answer is kept for up to a second for the same folder and path. A script
// added while the game runs is seen by the shaders created a second later; its content is
// still read anew at every run.
bool ShaderScriptPresent(const char* scriptName);

// Drops the kept answers, so that the next question looks at the folder again.
void ForgetShaderScriptChecks();

// Runs the script once in a fresh Lua state with SText holding the lines of the disassembly
// (text, size bytes as D3DX gave them, not necessarily terminated; NULL or 0 for none).
// True with scriptText set when the script's last returned value is a text of 10 or more
// characters; false (scriptText empty) on every failure.
bool RunShaderScript(const char* scriptName, const char* text, size_t size, std::string& scriptText);

// The marker at the end of a pixel script's text that selects the template with presets.
bool EndsInUsePresMarker(const std::string& scriptText);
