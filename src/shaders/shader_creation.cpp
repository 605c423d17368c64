#include "shaders/shader_creation.h"

#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/crc32.h"
#include "base/d3dx_library.h"
#include "base/no_throw.h"
#include "settings/general.h"
#include "shaders/override_files.h"
#include "shaders/shader_kinds.h"
#include "shaders/shader_script.h"

namespace {
struct ReleaseBuffer {
    void operator()(ID3DXBuffer* buffer) const { buffer->Release(); }
};
// A D3DX buffer released once, whichever way the creation leaves.
using Buffer = std::unique_ptr<ID3DXBuffer, ReleaseBuffer>;

// The disassembly text buffer without colour codes or comment, or none.
Buffer Disassemble(const DWORD* function) {
    DisassembleShaderFn disassemble = D3DX().DisassembleShader;
    if (!disassemble) return nullptr;
    ID3DXBuffer* text = nullptr;
    HRESULT hr = disassemble(function, FALSE, nullptr, &text);
    Buffer owned(text);
    if (FAILED(hr)) owned.reset();
    return owned;
}

// Assembles length bytes of text (no macros, no include handler, no flags): the code, or none
// when it does not assemble. The error text is dropped unread.
Buffer Assemble(const char* text, size_t length) {
    AssembleShaderFn assemble = D3DX().AssembleShader;
    if (!assemble || length > UINT_MAX) return nullptr;
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* errors = nullptr;
    HRESULT hr = assemble(text, static_cast<UINT>(length), nullptr, nullptr, 0, &code, &errors);
    Buffer owned(code);
    Buffer dropped(errors);
    if (FAILED(hr)) owned.reset();
    return owned;
}

uint32_t CrcOf(const void* data, size_t size) { return ComputeCrc32(data, size, Crc32Table); }

// Whether the text, up to its terminating zero, carries source line information. The search
// never passes the buffer's size: Wine's disassembly is not terminated.
bool HasLineInfo(const char* text, size_t size) {
    if (!text) return false;
    return std::string_view(text, strnlen(text, size)).find("#line") != std::string_view::npos;
}

// What the script and the templates offer for one created shader.
struct ShaderSources {
    uint32_t Identity = 0;
    bool HasScriptText = false;
    std::string ScriptText;
};

// The identity of the game's shader and the script's text. The disassembly is made only when
// something reads it: the script, when there is one, and the alternate identity.
template <class I>
ShaderSources ReadSources(I* game, const DWORD* function) {
    using Traits = ShaderKindTraits<I>;
    ShaderSources sources;
    UINT size = 0;
    if (FAILED(game->GetFunction(nullptr, &size))) size = 0;
    sources.Identity = CrcOf(function, size);

    const bool hasScript = ShaderScriptPresent(Traits::ScriptName);
    if (!hasScript && !UseAlternateCRC) return sources;
    Buffer disassembly = Disassemble(function);
    const char* text = disassembly ? static_cast<const char*>(disassembly->GetBufferPointer()) : nullptr;
    const size_t textSize = text ? disassembly->GetBufferSize() : 0;
    if (hasScript) sources.HasScriptText = RunShaderScript(Traits::ScriptName, text, textSize, sources.ScriptText);
    if (UseAlternateCRC && HasLineInfo(text, textSize)) {
        // The whole buffer, as the disassembler made it.
        if (Buffer code = Assemble(text, textSize)) sources.Identity = CrcOf(code->GetBufferPointer(), code->GetBufferSize());
    }
    return sources;
}

// The template of a replacement made from script text.
const ShaderOverrideRecord* ScriptTemplate(IDirect3DVertexShader9*, const std::string&) { return AutoVSTemplate; }
const ShaderOverrideRecord* ScriptTemplate(IDirect3DPixelShader9*, const std::string& text) {
    return EndsInUsePresMarker(text) ? AutoPSTemplate : DAutoPSTemplate;
}

// The code of the replacement, the template it stands for and the file built.
struct FoundOverride {
    Buffer Code;
    const ShaderOverrideRecord* Template = nullptr;
    bool FromFile = false;
    std::string File;
};

// The first candidate template whose file builds, else the script's text with the built-in
// template; false when neither gives code. Every candidate tried counts the creation.
template <class I>
bool FindOverride(const ShaderSources& sources, FoundOverride& found) {
    using Traits = ShaderKindTraits<I>;
    const bool fromFile = Traits::Templates().ForEachMatching(sources.Identity, [&](ShaderOverrideRecord* candidate) {
        ++candidate->MatchCount;
        if (!candidate->Path) return false;
        std::string file = OverrideFileName(candidate->Path, candidate->MatchCount);
        Buffer code(BuildShaderFromFile(file.c_str(), candidate->UseAsm, Traits::Profile));
        if (!code) return false;
        found.Code = std::move(code);
        found.Template = candidate;
        found.FromFile = true;
        found.File = std::move(file);
        return true;
    });
    if (fromFile) return true;
    if (!sources.HasScriptText) return false;
    const ShaderOverrideRecord* builtIn = ScriptTemplate(static_cast<I*>(nullptr), sources.ScriptText);
    if (!builtIn) return false;
    // The terminating zero counts.
    found.Code = Assemble(sources.ScriptText.c_str(), sources.ScriptText.size() + 1);
    found.Template = builtIn;
    return found.Code != nullptr;
}

// The settings that a live record takes over from its template, besides those its constructor
// takes.
using Record = ShaderOverrideRecord;
constexpr int32_t Record::*CopiedRegisters[] = {
    &Record::TexCounterReg, &Record::PresetConst1, &Record::PresetConst2, &Record::DefStage,
    &Record::GetMatrixFromReg, &Record::MatrixReg, &Record::GetMatrixFromReg1, &Record::MatrixReg1,
    &Record::GetMatrixTexFromReg, &Record::MatrixTexReg, &Record::GetSampler1FromReg, &Record::GetSampler2FromReg,
    &Record::GetSampler3FromReg, &Record::Sampler1RTType, &Record::Sampler2RTType, &Record::S1TexW,
    &Record::S1TexH, &Record::S2TexW, &Record::S2TexH, &Record::SetSampler1ToReg, &Record::SetSampler2ToReg,
    &Record::SetSampler3ToReg, &Record::FirstVertexPosReg, &Record::FirstTexVertexPosReg, &Record::MousePosReg,
    &Record::GetConst1FromReg, &Record::GetConst2FromReg, &Record::GetConst3FromReg, &Record::SetConst1ToReg,
    &Record::SetConst2ToReg, &Record::SetConst3ToReg, &Record::DepthWRT, &Record::DepthWReg, &Record::PresIndex,
    &Record::ValForDefined, &Record::ValNotDefined,
};
constexpr bool Record::*CopiedSwitches[] = {
    &Record::CheckTexCRC, &Record::UseMatrix, &Record::InverseMatrix, &Record::DoubleInverseMatrix,
    &Record::UseMatrix1, &Record::InverseMatrix1, &Record::DoubleInverseMatrix1, &Record::ResetConst1AfterSet,
    &Record::ResetConst2AfterSet, &Record::ResetConst3AfterSet, &Record::GetVertex, &Record::UseDefinedOnly,
};

// Deep copies of the rules, appended to dest.
void CopyRules(std::vector<VBRule*>& dest, const std::vector<VBRule*>& source) {
    dest.reserve(dest.size() + source.size());
    for (const VBRule* from : source) {
        auto rule = std::make_unique<VBRule>();
        CopyVBRule(*rule, *from);
        dest.push_back(rule.release());
    }
}

// A new live record from the template, built from file (or NULL for script text). It shares
// nothing with the template but the groups of its points.
std::unique_ptr<Record> MakeLiveRecord(const Record& from, const char* file) {
    auto record = std::make_unique<Record>(file, from.DefSampler, from.DefViewSizeConst, from.Crc, from.Id,
                                           from.UseAsm);
    for (int32_t Record::*field : CopiedRegisters) (*record).*field = from.*field;
    for (bool Record::*field : CopiedSwitches) (*record).*field = from.*field;
    if (from.PresIndex != -1) CopyPresetValues(record->Preset, from.Preset);
    CopyRules(record->VBRules, from.VBRules);
    record->DefinedTextures.reserve(from.DefinedTextures.size());
    for (const DefinedTexture* source : from.DefinedTextures) {
        auto texture = std::make_unique<DefinedTexture>();
        texture->Crc = source->Crc;
        texture->Index = source->Index;
        texture->IsDisabledList = source->IsDisabledList;
        texture->GetVertex = source->GetVertex;
        texture->PresIndex = source->PresIndex;
        if (source->PresIndex != -1) CopyPresetValues(texture->Preset, source->Preset);
        CopyRules(texture->VBRules, source->VBRules);
        record->DefinedTextures.push_back(texture.release());
    }
    return record;
}

// The live record of the game's shader with its replacement made on the real device, or none
// when nothing replaces the shader. The list has room for the record on return.
template <class I>
std::unique_ptr<Record> MakeOverride(IDirect3DDevice9* device, const DWORD* function, I* game) {
    using Traits = ShaderKindTraits<I>;
    FoundOverride found;
    if (!FindOverride<I>(ReadSources(game, function), found)) return nullptr;
    // Everything that can fail for want of memory comes before the replacement, so that the
    // record owns the replacement from its making on.
    std::unique_ptr<Record> record = MakeLiveRecord(*found.Template, found.FromFile ? found.File.c_str() : nullptr);
    std::vector<Record*>& list = Traits::LiveRecords();
    list.reserve(list.size() + 1);
    I* replacement = nullptr;
    // A refused replacement leaves no shader, whatever the runtime left in the pointer.
    if (FAILED(Traits::Create(device, static_cast<const DWORD*>(found.Code->GetBufferPointer()), &replacement)))
        replacement = nullptr;
    found.Code.reset();
    record->GameShader = game;
    // Without a replacement the record names the game's shader, holding no reference of its own.
    record->ReplacementShader = replacement ? static_cast<IUnknown*>(replacement) : game;
    return record;
}

// The kind's work on a record between the making of the wrapper and the listing.
void CompleteRecord(IDirect3DVertexShader9*, IDirect3DDevice9*, Record&) {}
void CompleteRecord(IDirect3DPixelShader9*, IDirect3DDevice9* device, Record& record) {
    // The record's Id and UseAsm are its template's.
    RunWithoutThrowing([&] { BuildPairedVertexShader(device, record, record.Id, record.UseAsm); });
}

// Lists the record by its game shader. A record already listed under that key names a game
// shader that was freed behind its wrapper, the runtime having given its address to this one:
// the new record takes its place, and the old one stays with the wrapper that holds it (it may
// still be bound through that wrapper). Never allocates: MakeOverride made room.
void ListLiveRecord(std::vector<Record*>& list, Record* record) {
    if (InsertLiveRecord(list, record)) return;
    for (Record*& listed : list) {
        if (listed->GameShader != record->GameShader) continue;
        listed = record;
        return;
    }
}

template <class I>
HRESULT CreateWrapped(IDirect3DDevice9* device, const DWORD* function, I** shader) noexcept {
    using Traits = ShaderKindTraits<I>;
    HRESULT result = Traits::Create(device, function, shader);
    // A refused creation leaves the game's pointer as the game passed it: uninitialised, or
    // naming a shader it has released. Nothing in it may be read.
    if (FAILED(result) || !shader || !*shader) return result;
    I* game = *shader;

    std::unique_ptr<Record> record;
    if (function) {
        try {
            record = MakeOverride(device, function, game);
        } catch (...) {
            // Out of memory on the way: the game's shader goes out without an override.
        }
    }
    I* inner = game;
    if (record && OverrideMethod == 0 && record->ReplacementShader != game) {
        inner = static_cast<I*>(record->ReplacementShader);
    }
    auto* wrapper = MakeShaderWrapper<typename Traits::Wrapper>(inner, record.get());
    // No wrapper: the game keeps its own shader, and the record goes with its replacement.
    if (!wrapper) return result;
    if (record) {
        CompleteRecord(static_cast<I*>(nullptr), device, *record);
        ListLiveRecord(Traits::LiveRecords(), record.release());
    }
    *shader = wrapper;
    return result;
}
}  // namespace

HRESULT CreateWrappedVertexShader(IDirect3DDevice9* device, const DWORD* function,
                                  IDirect3DVertexShader9** shader) noexcept {
    return CreateWrapped(device, function, shader);
}

HRESULT CreateWrappedPixelShader(IDirect3DDevice9* device, const DWORD* function,
                                 IDirect3DPixelShader9** shader) noexcept {
    return CreateWrapped(device, function, shader);
}
