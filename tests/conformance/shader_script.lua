-- VSscript.lua and PSscript.lua of the conformance run with scripts: gives every shader back as
-- written, so that it goes through the whole replacement path. SText holds the disassembly's
-- lines; the def lines become the assembler's syntax (Wine's disassembler writes
-- "def c1 = 2.00000003e-01, ...", its assembler reads "def c1, 0.200000003, ..." and no
-- exponents), every other line is kept as it is. Each run adds a line to shader_scripts.txt: the
-- shader's version and whether the script gave text.

-- Nine significant digits in plain decimals: the assembler's float syntax, and the same float
-- back when it rounds the value.
local function plain(value)
  if value ~= value or value == math.huge or value == -math.huge then return nil end
  if value == 0 then return (1 / value < 0) and "-0.0" or "0.0" end
  local exponent = tonumber(string.format("%.8e", value):match("e([-+]%d+)$"))
  return string.format("%." .. math.max(1, 8 - exponent) .. "f", value)
end

local function def_line(line)
  local indent, op, reg, values = line:match("^(%s*)(def[ib]?)%s+(%w+)%s*=%s*(.-)%s*$")
  if not op then return line end
  local out = {}
  for value in values:gmatch("[^,%s]+") do
    if op == "def" then
      value = plain(tonumber(value) or 0 / 0)
      if not value then return nil end
    elseif op == "defb" then
      value = value:lower()
    end
    out[#out + 1] = value
  end
  return indent .. op .. " " .. reg .. ", " .. table.concat(out, ", ")
end

local lines, text = {}, true
for i, line in ipairs(SText) do
  lines[i] = def_line((line:gsub("\r$", "")))
  if not lines[i] then text = false end
end

local log = io.open("shader_scripts.txt", "a")
if log then
  log:write((lines[1] or "?"):match("^%s*(%S*)"), text and " text" or " none", "\n")
  log:close()
end
if text then return table.concat(lines, "\n") .. "\n" end
