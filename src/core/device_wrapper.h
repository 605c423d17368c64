/*
 * Defines the two objects the game holds in place of a Direct3D 9 device, built up in layers.
 * DeviceForward passes calls to the real device, DeviceBehaviour overrides those that need extra
 * work, and the two final classes add what differs between the plain and the Ex interface. A call
 * enters through the interface's virtual table and lands in the most derived override, so an
 * operation that no later layer overrides goes straight to Inner. Inner and Parent have to be set
 * before the game uses the object, as the methods follow them without a null test.
 */
#pragma once
#include <d3d9.h>

#include <cstdint>

#include "base/wrapper_protocol.h"
#include "core/d3d9_methods.h"
#include "core/device_resources.h"
#include "core/forwarding.h"
#include "render/stream_state.h"

// Every IDirect3DDevice9 operation forwarded to Inner. Right after the interface table: the
// real device, then the factory wrapper that made this one. No count of its own.
template <class I>
class DeviceForward : public I {
public:
    // A data member added ahead of these two would move them from their place right after the
    // interface table.
    I* Inner = nullptr;
    IDirect3D9* Parent = nullptr;

    // The number returned is the real device's count, which includes the references held by the
    // system's own textures.
    ULONG STDMETHODCALLTYPE AddRef() override { return Inner->AddRef(); }
    // A plain Inner->Release() would not be enough: the system's textures would keep the device
    // alive after the game's last release.
    ULONG STDMETHODCALLTYPE Release() override { return ReleaseRealDevice(Inner); }
    // The method list takes a macro to apply to its entries, here the one that forwards. An
    // interface method left without an override would keep the wrapper classes abstract, so a gap
    // shows up when they are compiled.
    D3D9_DEVICE_METHODS(VARNOSET_FORWARD)
};

// The operations both device wrappers take over, in slot order. Those that only forward here
// are where the shader, texture, surface and reset work comes in.
template <class I>
class DeviceBehaviour : public DeviceForward<I> {
public:
    using DeviceForward<I>::Inner;
    using DeviceForward<I>::Parent;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObj) override;
    // If this were only forwarded, the real device would return the real factory and the game
    // would get past the factory wrapper.
    HRESULT STDMETHODCALLTYPE GetDirect3D(IDirect3D9** ppD3D9) override;
    // A plain Direct3D 9 device cannot be reset while default-pool resources exist, and the
    // system's own textures are in that pool, so a reset needs more than forwarding.
    HRESULT STDMETHODCALLTYPE Reset(D3DPRESENT_PARAMETERS* pPresentationParameters) override;
    HRESULT STDMETHODCALLTYPE Present(const RECT* src_rect, const RECT* dst_rect, HWND dst_window_override,
                                      const RGNDATA* dirty_region) override;
    HRESULT STDMETHODCALLTYPE CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format,
                                            D3DPOOL Pool, IDirect3DTexture9** ppTexture,
                                            HANDLE* pSharedHandle) override;
    HRESULT STDMETHODCALLTYPE CreateRenderTarget(UINT Width, UINT Height, D3DFORMAT Format,
                                                 D3DMULTISAMPLE_TYPE MultiSample, DWORD MultisampleQuality,
                                                 WINBOOL Lockable, IDirect3DSurface9** ppSurface,
                                                 HANDLE* pSharedHandle) override;
    HRESULT STDMETHODCALLTYPE CreateDepthStencilSurface(UINT Width, UINT Height, D3DFORMAT Format,
                                                        D3DMULTISAMPLE_TYPE MultiSample, DWORD MultisampleQuality,
                                                        WINBOOL Discard, IDirect3DSurface9** ppSurface,
                                                        HANDLE* pSharedHandle) override;
    HRESULT STDMETHODCALLTYPE UpdateTexture(IDirect3DBaseTexture9* pSourceTexture,
                                            IDirect3DBaseTexture9* pDestinationTexture) override;
    HRESULT STDMETHODCALLTYPE CreateOffscreenPlainSurface(UINT Width, UINT Height, D3DFORMAT Format, D3DPOOL Pool,
                                                          IDirect3DSurface9** ppSurface,
                                                          HANDLE* pSharedHandle) override;
    HRESULT STDMETHODCALLTYPE BeginScene() override;
    HRESULT STDMETHODCALLTYPE EndScene() override;
    // The interface demands a const parameter, yet a forced size is written into the game's
    // structure through it.
    HRESULT STDMETHODCALLTYPE SetViewport(const D3DVIEWPORT9* viewport) override;
    HRESULT STDMETHODCALLTYPE SetTexture(DWORD Stage, IDirect3DBaseTexture9* pTexture) override;
    // With SkipSetScissorRect set, this reports success without reaching the device.
    HRESULT STDMETHODCALLTYPE SetScissorRect(const RECT* rect) override;
    // The four draw calls share HookedDraw: the two that use buffers give it an offset, the two UP
    // calls give it a data pointer and a byte count.
    HRESULT STDMETHODCALLTYPE DrawPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex,
                                            UINT PrimitiveCount) override;
    HRESULT STDMETHODCALLTYPE DrawIndexedPrimitive(D3DPRIMITIVETYPE PrimitiveType, INT BaseVertexIndex,
                                                   UINT MinVertexIndex, UINT NumVertices, UINT startIndex,
                                                   UINT primCount) override;
    HRESULT STDMETHODCALLTYPE DrawPrimitiveUP(D3DPRIMITIVETYPE primitive_type, UINT primitive_count,
                                              const void* data, UINT stride) override;
    HRESULT STDMETHODCALLTYPE DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE primitive_type, UINT min_vertex_idx,
                                                     UINT vertex_count, UINT primitive_count, const void* index_data,
                                                     D3DFORMAT index_format, const void* data,
                                                     UINT stride) override;
    HRESULT STDMETHODCALLTYPE CreateVertexShader(const DWORD* byte_code, IDirect3DVertexShader9** shader) override;
    HRESULT STDMETHODCALLTYPE SetVertexShader(IDirect3DVertexShader9* pShader) override;
    // Draws made after this call depend on the buffer and offset it records, so it cannot be
    // reduced to plain forwarding.
    HRESULT STDMETHODCALLTYPE SetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9* pStreamData,
                                              UINT OffsetInBytes, UINT Stride) override;
    HRESULT STDMETHODCALLTYPE CreatePixelShader(const DWORD* byte_code, IDirect3DPixelShader9** shader) override;
    HRESULT STDMETHODCALLTYPE SetPixelShader(IDirect3DPixelShader9* pShader) override;
};

// Other source files cannot see the member bodies; these lines keep them from instantiating the
// class and let them link to the code in device_wrapper.cpp.
extern template class DeviceBehaviour<IDirect3DDevice9>;
extern template class DeviceBehaviour<IDirect3DDevice9Ex>;

// The wrapper of the devices made by CreateDevice; never deleted.
class FakeDevice final : public DeviceBehaviour<IDirect3DDevice9> {
public:
    // Placed here and not in DeviceBehaviour, because the Ex wrapper would otherwise inherit the
    // recording.
    HRESULT STDMETHODCALLTYPE SetFVF(DWORD FVF) override;
};

// The IDirect3DDevice9Ex operations after those of IDirect3DDevice9, forwarded.
class DeviceExForward : public DeviceBehaviour<IDirect3DDevice9Ex> {
public:
    // The forwarders need a class of their own: the final class overrides some of the same
    // methods, and one class cannot define a method twice.
    D3D9EX_DEVICE_METHODS(VARNOSET_FORWARD)
};

// The wrapper of the devices made by CreateDeviceEx; never deleted. Its SetFVF records nothing.
class FIDirect3DDevice9Ex final : public DeviceExForward {
public:
    // A game on the Ex interface may show its frames with this call instead of Present, so it
    // needs the same step at the start.
    HRESULT STDMETHODCALLTYPE PresentEx(const RECT* src_rect, const RECT* dst_rect, HWND dst_window_override,
                                        const RGNDATA* dirty_region, DWORD flags) override;
    // Without this override, targets made through the Ex call would miss the rules applied in
    // CreateRenderTarget.
    HRESULT STDMETHODCALLTYPE CreateRenderTargetEx(UINT width, UINT height, D3DFORMAT format,
                                                   D3DMULTISAMPLE_TYPE multisample_type, DWORD multisample_quality,
                                                   WINBOOL lockable, IDirect3DSurface9** surface,
                                                   HANDLE* shared_handle, DWORD usage) override;
    HRESULT STDMETHODCALLTYPE CreateDepthStencilSurfaceEx(UINT width, UINT height, D3DFORMAT format,
                                                          D3DMULTISAMPLE_TYPE multisample_type,
                                                          DWORD multisample_quality, WINBOOL discard,
                                                          IDirect3DSurface9** surface, HANDLE* shared_handle,
                                                          DWORD usage) override;
    HRESULT STDMETHODCALLTYPE ResetEx(D3DPRESENT_PARAMETERS* parameters, D3DDISPLAYMODEEX* mode) override;
};
