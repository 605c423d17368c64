#pragma once
#include <cstddef>
#include <string>

#include "base/frame_clock.h"

// The user's Lua scripts that rewrite a created shader's disassembly.
constexpr const char* VertexShaderScriptName = "VSscript.lua";
constexpr const char* PixelShaderScriptName = "PSscript.lua";

// The script's path by the load-directory rule (the bare name without GetCurDirAtLoad).
// False when the path cannot be composed.
bool ShaderScriptPath(const char* scriptName, std::string& path);

// Whether the script file exists now. The pipeline asks before disassembling, so that a game
// without scripts pays nothing for them.
bool ShaderScriptExists(const char* scriptName);

// ShaderScriptExists as the pipeline asks it for every created shader. Under Wine a lookup of
// a missing file costs several times a shader's creation, and games create thousands while
// loading, so the answer is kept while a watch on the script's folder reports no change to the
// names in it, and for one second at most. A script made, removed or renamed is seen by the
// first question after the system reported the change to the watch's thread (which wakes for
// nothing else); only in the moment between the change and the thread's wake-up (a fraction of
// a millisecond) can a question still get the answer from before. A change the system never
// reports (the folder swapped for another at its path, a network mount) is seen within the
// second. A removed script that is still taken as present gives no text, and the content is
// read anew at every run, so removals and changes are exact. Where no watch can be had, or
// once it has ended, every question looks.
bool ShaderScriptPresent(const char* scriptName);

// The clock that ages the kept answers: TickMilliseconds unless a test put its own in place
// (and puts it back).
extern ClockFunction ScriptCheckClock;

// Drops the kept answers, so that the next question looks at the folder again.
void ForgetShaderScriptChecks();

// Runs the script once in a fresh Lua state with SText holding the lines of the disassembly
// (text, size bytes as D3DX gave them, not necessarily terminated; NULL or 0 for none).
// True with scriptText set when the script's last returned value is a text of 10 or more
// characters; false (scriptText empty) on every failure.
bool RunShaderScript(const char* scriptName, const char* text, size_t size, std::string& scriptText);

// The marker at the end of a pixel script's text that selects the template with presets.
bool EndsInUsePresMarker(const std::string& scriptText);
