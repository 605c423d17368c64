#pragma once
#include <cstdint>
#include <vector>

#include "records/override_records.h"
#include "settings/settings_file.h"

// Readers of the shader sections (VS<id>, PS<id>) and of the texture (TEX<item>) and vertex
// rule (VB<name>.<n>) sections they name.

// Fills one template from its section "VS" or "PS" and its Id; on an empty reader every field
// takes its default (the General values and the literal defaults). PresIndex, and the
// texture's PresIndex, are read in vertex sections only; a pixel template's S1TexW and S1TexH,
// which have no keys there, are set to -1.
void ReadShaderSection(const SettingsReader& reader, ShaderOverrideRecord& record, ShaderKind kind);

// For each value n of values (ascending) whose section "VB" nameText "." n (decimal) exists,
// a new rule with its groups and points, appended to target.
void ReadVBRules(const SettingsReader& reader, const char* nameText, const std::vector<uint32_t>& values,
                 bool isDisabledDefault, bool getVertexDefault, std::vector<VBRule*>& target);

// Reads a defined-texture list text into record.DefinedTextures (ascending by Crc, the first
// of equal CRCs kept; a later one is freed with its rules). Running out of memory loses only
// the item being read.
void ReadDefinedTextures(const SettingsReader& reader, ShaderOverrideRecord& record, const char* text,
                         ShaderKind kind);

// A built-in template for replacements made from script text: path, sampler -1, view-size
// register -1, Crc 0, id, UseAsm true. NULL when out of memory.
ShaderOverrideRecord* MakeBuiltInTemplate(const char* path, const char* id);
