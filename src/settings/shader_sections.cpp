/*
 * Fills a shader override record from its VS or PS section and from the VB and TEX sections that
 * one leads to. ReadShaderSection sets the order: offsets and GetVertex, the shader's own rules,
 * the scalar fields, then the defined textures, which have rules of their own. GetVertex passes
 * down as a fallback from shader to texture, rule and point. The lists hold raw pointers, and a
 * smart pointer owns each new object until its insertion has succeeded.
 */
#include "settings/shader_sections.h"

#include <algorithm>
#include <memory>
#include <new>
#include <string>

#include "settings/general.h"
#include "settings/preset_sections.h"
#include "settings/values.h"

namespace {
using Record = ShaderOverrideRecord;

// Keys whose default is a fixed value. Keys marked vertexOnly are not in pixel sections.
struct LongField {
    const char* key;
    int32_t Record::*field;
    // What the field becomes when the section lacks the key; its earlier value is not kept, unlike
    // the General settings.
    int32_t def;
    bool vertexOnly;
};
struct BoolField {
    const char* key;
    bool Record::*field;
    bool def;
};

// Keys whose fallback is a General setting are not here, since a table row can hold only a
// constant; ReadScalarKeys reads those itself. For a pixel shader the vertexOnly rows are passed
// over, and of their fields only S1TexW and S1TexH are then set in another way.
const LongField LongFields[] = {
    {"TexCounterReg", &Record::TexCounterReg, -1, false},
    {"ValForDefined", &Record::ValForDefined, 0, false},
    {"ValNotDefined", &Record::ValNotDefined, 1, false},
    {"DefStage", &Record::DefStage, 0, false},
    {"GetMatrixFromReg", &Record::GetMatrixFromReg, -1, false},
    {"MatrixReg", &Record::MatrixReg, -1, false},
    {"DepthWRT", &Record::DepthWRT, -1, false},
    {"DepthWReg", &Record::DepthWReg, -1, false},
    {"GetMatrixFromReg1", &Record::GetMatrixFromReg1, -1, false},
    {"MatrixReg1", &Record::MatrixReg1, -1, false},
    {"GetMatrixTexFromReg", &Record::GetMatrixTexFromReg, -1, false},
    {"MatrixTexReg", &Record::MatrixTexReg, -1, false},
    {"GetSampler1FromReg", &Record::GetSampler1FromReg, -1, false},
    {"GetSampler2FromReg", &Record::GetSampler2FromReg, -1, false},
    {"GetSampler3FromReg", &Record::GetSampler3FromReg, -1, false},
    {"SetSampler1ToReg", &Record::SetSampler1ToReg, -1, false},
    {"SetSampler2ToReg", &Record::SetSampler2ToReg, -1, false},
    {"SetSampler3ToReg", &Record::SetSampler3ToReg, -1, false},
    {"Sampler1RTType", &Record::Sampler1RTType, -1, false},
    {"Sampler2RTType", &Record::Sampler2RTType, -1, true},
    {"S1TexW", &Record::S1TexW, -1, true},
    {"S1TexH", &Record::S1TexH, -1, true},
    {"S2TexW", &Record::S2TexW, -1, true},
    {"S2TexH", &Record::S2TexH, -1, true},
    {"FirstVertexPosReg", &Record::FirstVertexPosReg, -1, false},
    {"FirstTexVertexPosReg", &Record::FirstTexVertexPosReg, -1, false},
    {"MousePosReg", &Record::MousePosReg, -1, false},
    {"GetConst1FromReg", &Record::GetConst1FromReg, -1, false},
    {"GetConst2FromReg", &Record::GetConst2FromReg, -1, false},
    {"GetConst3FromReg", &Record::GetConst3FromReg, -1, false},
    {"SetConst1ToReg", &Record::SetConst1ToReg, -1, false},
    {"SetConst2ToReg", &Record::SetConst2ToReg, -1, false},
    {"SetConst3ToReg", &Record::SetConst3ToReg, -1, false},
};

// UseDefinedOnly is the one row that falls back to true, so a section has to switch it off
// explicitly.
const BoolField BoolFields[] = {
    {"CheckTexCRC", &Record::CheckTexCRC, false},
    {"UseDefinedOnly", &Record::UseDefinedOnly, true},
    {"UseMatrix", &Record::UseMatrix, false},
    {"InverseMatrix", &Record::InverseMatrix, false},
    {"DoubleInverseMatrix", &Record::DoubleInverseMatrix, false},
    {"UseMatrix1", &Record::UseMatrix1, false},
    {"InverseMatrix1", &Record::InverseMatrix1, false},
    {"DoubleInverseMatrix1", &Record::DoubleInverseMatrix1, false},
    {"ResetConst1AfterSet", &Record::ResetConst1AfterSet, false},
    {"ResetConst2AfterSet", &Record::ResetConst2AfterSet, false},
    {"ResetConst3AfterSet", &Record::ResetConst3AfterSet, false},
};

const char* const VertexKeysWithoutEffect[] = {"DefVSIdxConst", "Sampler3RTType", "S3TexW",
                                               "S3TexH"};
const char* const PixelKeysWithoutEffect[] = {"DefPSIdxConst", "SkipTextureIndex"};
const char* const TextureKeysWithoutEffect[] = {"DefOffset", "PointsIndexList"};

// Pixel sections have no keys for the first sampler capture's size: it is not tested.
constexpr int32_t PixelS1TexSize = -1;

// The id list of a section's VBOffsetList key.
std::vector<uint32_t> ReadOffsetList(const SettingsReader& reader, const char* section) {
    std::vector<uint32_t> values;
    ParseHexIdList(ReadText(reader, section, "VBOffsetList"), values);
    return values;
}

void ReadScalarKeys(const SettingsReader& reader, const char* section, Record& record,
                    bool vertex) {
    // Key and fallback both depend on the shader kind. The fallback is the General setting, so a
    // section overrides it for its own shader only.
    record.DefSampler = vertex ? ReadLong(reader, section, "DefVSSampler", DefVSSampler)
                               : ReadLong(reader, section, "DefPSSampler", DefPSSampler);
    record.DefViewSizeConst =
        vertex ? ReadLong(reader, section, "DefVSViewSizeConst", DefVSViewSizeConst)
               : ReadLong(reader, section, "DefPSViewSizeConst", DefPSViewSizeConst);
    // The qualified name is the General setting, not the record's field.
    record.UseAsm = ReadBool(reader, section, "UseAsm", ::UseAsm);
    // Unlike the sampler keys, the preset constants have the same key in both kinds of section;
    // only the fallback differs.
    record.PresetConst1 =
        ReadLong(reader, section, "PresetConst1", vertex ? DefVSConst1 : DefPSConst1);
    record.PresetConst2 =
        ReadLong(reader, section, "PresetConst2", vertex ? DefVSConst2 : DefPSConst2);
    for (const LongField& k : LongFields) {
        if (k.vertexOnly && !vertex) continue;
        record.*k.field = ReadLong(reader, section, k.key, k.def);
    }
    for (const BoolField& k : BoolFields) {
        record.*k.field = ReadBool(reader, section, k.key, k.def);
    }
    if (vertex) {
        // Only vertex sections are asked for a preset; a pixel record keeps the PresIndex and
        // Preset it came with.
        record.PresIndex = ReadPresIndex(reader, section, record.Preset);
        AcceptKeys(reader, section, VertexKeysWithoutEffect);
    } else {
        record.S1TexW = PixelS1TexSize;
        record.S1TexH = PixelS1TexSize;
        AcceptKeys(reader, section, PixelKeysWithoutEffect);
    }
}

// Lists texture before the first one with a larger Crc; false, listing nothing, when one with
// the same Crc comes first (the first of equal CRCs stays).
bool InsertDefinedTexture(std::vector<DefinedTexture*>& list, DefinedTexture* texture) {
    // The binary search relies on the list being ascending by Crc, which holds as long as textures
    // are added through this function alone.
    auto at = std::lower_bound(
        list.begin(), list.end(), texture->Crc,
        [](const DefinedTexture* listed, uint32_t crc) { return listed->Crc < crc; });
    // On false the caller still owns the texture and has to dispose of it.
    if (at != list.end() && (*at)->Crc == texture->Crc) return false;
    list.insert(at, texture);
    return true;
}

// A texture for one item of a defined-texture list, from the section "TEX" and the item.
std::unique_ptr<DefinedTexture> ReadTextureSection(const SettingsReader& reader,
                                                   const Record& record, const char* item,
                                                   uint32_t crc, bool vertex) {
    auto texture = std::make_unique<DefinedTexture>();
    texture->Crc = crc;
    // Named by the item as written, not by the number read from it: 1A and 01A give the same CRC
    // but the sections TEX1A and TEX01A, and the texture of the earlier item is the one kept.
    const std::string name = std::string("TEX") + item;
    const char* section = name.c_str();
    texture->Index = ReadLong(reader, section, "Index", -1);
    AcceptKeys(reader, section, TextureKeysWithoutEffect);
    if (vertex) texture->PresIndex = ReadPresIndex(reader, section, texture->Preset);
    // Both flags have to be read before the rules below, which take them as their fallbacks.
    texture->IsDisabledList = ReadBool(reader, section, "IsDisabledList", false);
    texture->GetVertex = ReadBool(reader, section, "GetVertex", record.GetVertex);
    // The item's text names the rule sections: item 1A with the offset 10 in its list leads to
    // VB1A.16.
    ReadVBRules(reader, item, ReadOffsetList(reader, section), texture->IsDisabledList,
                texture->GetVertex, texture->VBRules);
    return texture;
}
}  // namespace

// record.Id must be set beforehand, since the names of the shader's section and of its rules are
// built from it. Rules and textures are added to the record's lists without clearing them, so the
// record is expected to be new.
void ReadShaderSection(const SettingsReader& reader, ShaderOverrideRecord& record,
                       ShaderKind kind) {
    const bool vertex = kind == ShaderKind::Vertex;
    const std::string name = std::string(vertex ? "VS" : "PS") + record.Id;
    const char* section = name.c_str();
    // GetVertex first: it is the default of every rule and texture read below.
    const std::vector<uint32_t> offsets = ReadOffsetList(reader, section);
    record.GetVertex = ReadBool(reader, section, "GetVertex", false);
    // The shader's own rules start from false for IsDisabledList, whereas a texture's rules start
    // from the texture's flag.
    ReadVBRules(reader, record.Id, offsets, false, record.GetVertex, record.VBRules);
    ReadScalarKeys(reader, section, record, vertex);
    const char* textures = vertex ? "DefinedTexturesVS" : "DefinedTexturesPS";
    ReadDefinedTextures(reader, record, ReadText(reader, section, textures), kind);
}

// nameText is the shader's id or the texture's item. Rules are appended in the order of values,
// and a value listed twice makes two rules.
void ReadVBRules(const SettingsReader& reader, const char* nameText,
                 const std::vector<uint32_t>& values, bool isDisabledDefault,
                 bool getVertexDefault, std::vector<VBRule*>& target) {
    for (uint32_t value : values) {
        // The list value in signed decimal, as the rule's Offset takes it.
        const int32_t n = static_cast<int32_t>(value);
        // List values are hexadecimal but the name is decimal and signed: under the id 1A2B3C4D,
        // 10 becomes VB1A2B3C4D.16 and FFFFFFF0 becomes VB1A2B3C4D.-16.
        const std::string name = std::string("VB") + nameText + "." + std::to_string(n);
        const char* section = name.c_str();
        // A listed offset without a section makes no rule, where reading on would make one of
        // fallback values only.
        if (reader.GetSectionSize(section) == -1) continue;
        auto rule = std::make_unique<VBRule>();
        // The number in the name only locates the section; an Offset key inside it takes
        // precedence.
        rule->Offset = ReadLong(reader, section, "Offset", n);
        rule->CompareType = ReadLong(reader, section, "CompareType", 4);
        rule->StartResW = ReadLong(reader, section, "StartResW", -1);
        rule->StartResH = ReadLong(reader, section, "StartResH", -1);
        rule->EndResW = ReadLong(reader, section, "EndResW", -1);
        rule->EndResH = ReadLong(reader, section, "EndResH", -1);
        rule->IsDisabledList = ReadBool(reader, section, "IsDisabledList", isDisabledDefault);
        rule->GetVertex = ReadBool(reader, section, "GetVertex", getVertexDefault);
        // Groups come before points because points pick their group by position. GetVertex is set
        // by now as well, being the fallback for each point.
        ParseGroupsList(reader, rule->Groups, ReadText(reader, section, "GroupsList"));
        ParsePointsList(*rule, reader, ReadText(reader, section, "PointsList"));
        rule->Groups.clear();  // from here on the points alone reach the groups
        target.push_back(rule.get());
        rule.release();
    }
}

void ReadDefinedTextures(const SettingsReader& reader, ShaderOverrideRecord& record,
                         const char* text, ShaderKind kind) {
    const bool vertex = kind == ShaderKind::Vertex;
    ForEachListItem(text, [&](const char* item) {
        uint32_t crc;
        // Leaves the lambda only, so an item without a number is skipped and the next one follows.
        if (!HexStringToUInt(item, &crc)) return;
        try {
            // Groups met while reading are held by GroupRecordList, so they outlast a texture that
            // is dropped as a repeat.
            std::unique_ptr<DefinedTexture> texture =
                ReadTextureSection(reader, record, item, crc, vertex);
            // A repeated CRC is dropped here, with its rules and points.
            if (InsertDefinedTexture(record.DefinedTextures, texture.get())) texture.release();
        } catch (const std::bad_alloc&) {
            // this texture is lost, with what was made for it; the rest of the list is read
        }
    });
}

// Makes a template from a given path and id with fixed values: sampler and view size constant -1,
// CRC 0 and UseAsm true, whatever the General settings say. The caller owns the result and must
// expect null when memory runs out.
ShaderOverrideRecord* MakeBuiltInTemplate(const char* path, const char* id) {
    try {
        return new ShaderOverrideRecord(path, -1, -1, 0, id, true);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
