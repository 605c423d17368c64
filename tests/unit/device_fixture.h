#pragma once
// A factory wrapper over the recording stand-in with one device wrapper of each kind, and the
// process-wide state the device wrappers read and write put back to its defaults around
// every test.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/device_creation.h"
#include "core/device_resources.h"
#include "core/device_wrapper.h"
#include "core/factory_wrapper.h"
#include "core/frame_draw_hooks.h"
#include "rec_d3d9.h"
#include "render/draw_constants.h"
#include "render/draw_depth_target.h"
#include "render/draw_work.h"
#include "render/frame_work.h"
#include "render/sampler_captures.h"
#include "settings/general.h"
#include "shaders/shader_wrappers.h"
#include "stereo/stereo_param_texture.h"
#include "stereo/stereo_state.h"
#include "word32.h"

inline void ResetDeviceGlobals() {
    ForceWidth = ForceHeight = 0;
    GameWidth = GameHeight = 0;
    BehaviorFlags = 0;
    SkipSetScissorRect = false;
    UseEndScene = true;
    StreamOffset = 0;
    StreamVertexBuffer = nullptr;
    LastSetFVF = 0;
    WRenderTargetsBound = 0;
    DepthIsNil = TRUE;
    CheckDepthResolution = false;
    DeptIsNilReg = -1;
    Sampler1Texture = Sampler2Texture = Sampler3Texture = nullptr;
    std::memset(Sampler1States, 0, sizeof Sampler1States);
    std::memset(Sampler2States, 0, sizeof Sampler2States);
    std::memset(Sampler3States, 0, sizeof Sampler3States);
    CurrentVSWrapper = nullptr;
    CurrentPSWrapper = nullptr;
    std::memset(FetchedConsts, 0, sizeof FetchedConsts);
    std::memset(FetchedConstReset, 0, sizeof FetchedConstReset);
    FetchedMatrix = FetchedMatrix1 = OutputMatrix = OutputMatrix1 = D3DXMATRIX(
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    OutputMatrixInverse = OutputMatrix1Inverse = FetchedTexMatrix = OutputMatrix;
    MatricesPending = true;
    std::memset(TexCounterValue, 0, sizeof TexCounterValue);
    FrameWorkObserver = nullptr;
    DrawWorkObserver = nullptr;
}

// One logged call of the stand-in.
struct LoggedCall {
    std::string name;
    void* self = nullptr;
    std::vector<uint32_t> args;
};

inline LoggedCall CallAt(int index) {
    char name[64] = "";
    LoggedCall call;
    uint32_t args[16] = {};
    int count = Rec_GetCall(index, name, sizeof name, &call.self, args, 16);
    call.name = name;
    if (count > 0) call.args.assign(args, args + (count < 16 ? count : 16));
    return call;
}

// The calls named name logged at or after start.
inline std::vector<LoggedCall> CallsNamed(const char* name, int start = 0) {
    std::vector<LoggedCall> calls;
    for (int i = Rec_FindCall(name, start); i != -1; i = Rec_FindCall(name, i + 1)) calls.push_back(CallAt(i));
    return calls;
}

// A COM object's count, read by adding and dropping a reference.
inline ULONG RefCount(IUnknown* object) {
    object->AddRef();
    return object->Release();
}

class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetDeviceGlobals();
        realFactory = RecNewFactory();
        factory = MakeFactoryWrapper<FIDirect3D9Ex>(realFactory);
        D3DPRESENT_PARAMETERS params = {};
        params.Windowed = TRUE;
        factory->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &params, &device);
        realDevice = Rec_LastDevice();
        factory->CreateDeviceEx(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &params, nullptr,
                                &deviceEx);
        realDeviceEx = Rec_LastDevice();
        ASSERT_NE(device, nullptr);
        ASSERT_NE(deviceEx, nullptr);
        Rec_Reset();
    }
    void TearDown() override {
        Rec_Reset();
        ResetDeviceGlobals();
        // The wrappers stay, as they always do; the real objects go.
        device->Release();
        deviceEx->Release();
        factory->Release();
        // So are the per-device resources the creations made, so that no later test's frame
        // work refreshes a texture of these devices.
        ReleaseOwnTextures();
        CurrentStereoState = nullptr;
    }

    IDirect3D9Ex* realFactory = nullptr;
    FIDirect3D9Ex* factory = nullptr;
    IDirect3DDevice9* device = nullptr;  // a FakeDevice
    IDirect3DDevice9Ex* deviceEx = nullptr;  // a FIDirect3DDevice9Ex
    IDirect3DDevice9Ex* realDevice = nullptr;
    IDirect3DDevice9Ex* realDeviceEx = nullptr;
};
