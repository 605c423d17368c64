-- Saved as PSscript.lua: appends the disassembly of every pixel shader the game creates to
-- shaders_ps.txt in the current folder, and changes no shader (it returns no text).
local log = io.open("shaders_ps.txt", "a")
if log then
  log:write("---- pixel shader, ", os.date("%H:%M:%S"), "\n", table.concat(SText, "\n"), "\n")
  log:close()
end
