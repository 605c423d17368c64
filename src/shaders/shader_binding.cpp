#include "shaders/shader_binding.h"

#include "base/wrapper_protocol.h"
#include "records/device_resource_state.h"
#include "settings/general.h"
#include "shaders/shader_kinds.h"
#include "stereo/presets.h"
#include "stereo/stereo_param_texture.h"
#include "stereo/stereo_state.h"

namespace {
// The common steps of both kinds; beforeBind works on the record of a replaced shader before
// its replacement is bound.
template <class I, class BeforeBind>
HRESULT Bind(IDirect3DDevice9* device, I* shader, BeforeBind beforeBind) {
    using Traits = ShaderKindTraits<I>;
    Traits::Current() = nullptr;
    if (!IsSystemWrapper(shader)) return Traits::Set(device, shader);
    auto* wrapper = static_cast<typename Traits::Wrapper*>(shader);
    ShaderOverrideRecord* record = wrapper->Record;
    if (!record) return Traits::Set(device, wrapper->Inner);
    beforeBind(*record);
    Traits::Current() = wrapper;
    return Traits::Set(device, static_cast<I*>(record->ReplacementShader));
}

// The stereo parameter texture on sampler with the given addressing. The two mipmap states
// take the DWORD 1, not the bits of 1.0f.
void BindStereoTexture(IDirect3DDevice9* device, int32_t sampler, D3DTEXTUREADDRESS address) {
    const auto stage = static_cast<DWORD>(sampler);
    device->SetTexture(stage, StereoParamTexture);
    device->SetSamplerState(stage, D3DSAMP_ADDRESSU, address);
    device->SetSamplerState(stage, D3DSAMP_ADDRESSV, address);
    device->SetSamplerState(stage, D3DSAMP_ADDRESSW, address);
    device->SetSamplerState(stage, D3DSAMP_MIPMAPLODBIAS, 1);
    device->SetSamplerState(stage, D3DSAMP_MAXMIPLEVEL, 1);
}

void SetPixelConstant(IDirect3DDevice9* device, int32_t reg, const float* vector) {
    if (reg != -1) device->SetPixelShaderConstantF(static_cast<UINT>(reg), vector, 1);
}
}  // namespace

HRESULT BindVertexShader(IDirect3DDevice9* device, IDirect3DVertexShader9* shader) {
    return Bind(device, shader, [](ShaderOverrideRecord&) {});
}

HRESULT BindPixelShader(IDirect3DDevice9* device, IDirect3DPixelShader9* shader) {
    return Bind(device, shader, [device](ShaderOverrideRecord& record) {
        if (record.PairedVertexShader) {
            // Clamped here, wrapped on the pixel sampler. CurrentVSWrapper stays: the draw
            // work goes on with the vertex record bound before.
            if (StereoActivated) {
                BindStereoTexture(device, DefVSSampler, D3DTADDRESS_CLAMP);
                if (DefVSViewSizeConst != -1) {
                    device->SetVertexShaderConstantF(static_cast<UINT>(DefVSViewSizeConst), ViewSize, 1);
                }
            } else {
                device->SetTexture(static_cast<DWORD>(DefVSSampler), nullptr);
            }
            device->SetVertexShader(record.PairedVertexShader);
        }
        if (StereoActivated) {
            BindStereoTexture(device, record.DefSampler, D3DTADDRESS_WRAP);
            SetPixelConstant(device, record.DefViewSizeConst, ViewSize);
            SetPixelConstant(device, record.PresetConst1, &PresetConsts[0]);
            SetPixelConstant(device, record.PresetConst2, &PresetConsts[4]);
        } else {
            device->SetTexture(static_cast<DWORD>(record.DefSampler), nullptr);
        }
    });
}
