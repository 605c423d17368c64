#pragma once
// Devices made through the factory wrapper on Wine's real d3d9 (under the test display), with
// a foreground window for the mouse device and the settings that make every per-device
// resource; the settings are put back afterwards.
#include <windows.h>

#include <gtest/gtest.h>

#include "core/device_resources.h"
#include "core/factory_wrapper.h"
#include "core/library_entry.h"
#include "foreground_window.h"
#include "render/mouse_device.h"
#include "settings/general.h"
#include "stereo/stereo_param_texture.h"
#include "wine_device.h"

class WineWrappedDevice : public ::testing::Test {
protected:
    HWND window = nullptr;
    IDirect3D9* real = nullptr;
    FakeObject* factory = nullptr;

    void SetUp() override {
        window = MakeForegroundWindow("WineWrappedDevice");
        ASSERT_NE(window, nullptr) << "no display";

        real = CreateWineFactory();
        ASSERT_NE(real, nullptr);
        factory = MakeFactoryWrapper<FakeObject>(real);

        DllInstance = GetModuleHandleA(nullptr);
        CreateDirectInputObject(DllInstance);
        MakeWTexture = true;
        DepthGetDepthResFrom = 0;
        DepthForceWidth = DepthForceHeight = 0;
        ForceWidth = ForceHeight = 0;
        InitMouse = true;
    }
    void TearDown() override {
        MakeWTexture = false;
        InitMouse = true;
        ReleaseMouseDevice();
        ReleaseDirectInputObject();
        if (factory) factory->Release();
        if (window) DestroyWindow(window);
    }

    // A 64x48 windowed device for window, through the factory wrapper.
    IDirect3DDevice9* Create() {
        D3DPRESENT_PARAMETERS pp = SmallWindowedPresentation(window);
        IDirect3DDevice9* device = nullptr;
        EXPECT_EQ(factory->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                                        D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &device),
                  D3D_OK);
        return device;
    }

    // The game's last reference: the device goes, and with it the system's textures.
    void ExpectLastReleaseFrees(IDirect3DDevice9* device, ULONG factoryCount) {
        EXPECT_EQ(device->Release(), 0u);
        EXPECT_EQ(WTexture, nullptr);
        EXPECT_EQ(StereoParamTexture, nullptr);
        EXPECT_EQ(ReferenceCount(real), factoryCount);  // the device let go of its factory: it is gone
    }
};
