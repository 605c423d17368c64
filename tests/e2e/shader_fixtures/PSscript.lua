-- Turns up the green of every pixel shader that defines the constant c1, and leaves the others.
-- Its def lines are read in both forms disassemblers write: "def c1 = 0.2, ..." (Wine's) and
-- "def c1, 0.2, ..." (the system's D3DX), and written back in the assembler's form.
local out, changed = {}, false
for _, line in ipairs(SText) do
  line = line:gsub("\r$", "")
  local reg, values = line:match("^%s*def%s+(c%d+)%s*[=,]%s*(.-)%s*$")
  if reg then
    local v = {}
    for number in values:gmatch("[^,%s]+") do v[#v + 1] = tonumber(number) end
    if reg == "c1" then
      v[2] = 0.8
      changed = true
    end
    out[#out + 1] = string.format("def %s, %.6f, %.6f, %.6f, %.6f", reg, v[1], v[2], v[3], v[4])
  elseif line:match("%S") then
    out[#out + 1] = line
  end
end
if changed then return table.concat(out, "\n") .. "\n" end
