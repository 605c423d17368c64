#pragma once
// A recording stand-in device with the stereo globals pointed at a fresh state and a stereo
// parameter texture made as the device creation makes it; everything is put back afterwards.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "rec_d3d9.h"
#include "stereo/presets.h"
#include "stereo/stereo_param_texture.h"
#include "stereo/stereo_state.h"
#include "word32.h"

inline uint32_t WordAt(const uint8_t* bytes, uint32_t offset) {
    uint32_t word;
    std::memcpy(&word, bytes + offset, sizeof word);
    return word;
}

struct StereoFixture : ::testing::Test {
    IDirect3D9Ex* factory = nullptr;
    IDirect3DDevice9* device = nullptr;
    StereoState state;

    void SetUp() override {
        factory = RecNewFactory();
        D3DPRESENT_PARAMETERS pp = {};
        ASSERT_EQ(factory->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &pp, &device), D3D_OK);
        ASSERT_EQ(device->CreateTexture(StereoParamTextureWidth, StereoParamTextureHeight, 1, 0, StereoParamFormat,
                                        D3DPOOL_DEFAULT, &StereoParamTexture, nullptr),
                  D3D_OK);
        CurrentStereoState = &state;
        std::memset(PresetConsts, 0, sizeof PresetConsts);
        DefaultPreset = PresetRecord();
        DefaultPreset.Convergence = PresetValueUnset;
        CurrentPreset = nullptr;
        Rec_Reset();
    }

    void TearDown() override {
        CurrentStereoState = nullptr;
        CurrentPreset = nullptr;
        if (StereoParamTexture) StereoParamTexture->Release();
        StereoParamTexture = nullptr;
        if (device) device->Release();
        if (factory) factory->Release();
        Rec_Reset();
    }

    // The bytes of level 0 of the stereo parameter texture (8 texels of 16 bytes).
    const uint8_t* TextureBytes() {
        int size = 0;
        const uint8_t* bytes = Rec_SurfaceBits(Rec_TextureLevel(StereoParamTexture, 0), &size);
        return size == 8 * 16 ? bytes : nullptr;
    }
};
