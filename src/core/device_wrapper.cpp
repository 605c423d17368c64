/*
 * Implements the device calls that are intercepted between the game and the real device, Inner.
 * Surface creation, resets and draws go to helpers that receive the real call as a lambda, so the
 * helper can work around it or change its arguments. SetStreamSource leaves the vertex buffer and
 * offset in globals which later draws use, so the order of the game's calls matters. Both present
 * calls run BeginFrameAtPresent ahead of the real present, and EndScene runs OnFrame ahead of the
 * real EndScene. The template bodies are compiled here for the plain and the Ex interface.
 */
#include "core/device_wrapper.h"

#include "core/device_creation.h"
#include "core/device_reset.h"
#include "core/frame_draw_hooks.h"
#include "core/surface_creation.h"
#include "render/frame_work.h"
#include "render/texture_identification.h"
#include "settings/general.h"
#include "shaders/shader_binding.h"
#include "shaders/shader_creation.h"

template <class I>
HRESULT STDMETHODCALLTYPE DeviceBehaviour<I>::QueryInterface(REFIID riid, void** ppvObj) {
    // A selector id asks the wrapper for its own Inner or Parent pointer instead of an interface,
    // and WrapperMarker is the answer when the value was taken. If TakeSelectorValue returns
    // false, the query falls through to the next test and in the end to the real device.
    if (IsInnerSelector(riid) && TakeSelectorValue(ppvObj, Inner)) return WrapperMarker;
    if (IsParentSelector(riid) && TakeSelectorValue(ppvObj, Parent)) return WrapperMarker;
    // Device interfaces too: the game then holds the real device.
    return Inner->QueryInterface(riid, ppvObj);
}

template <class I>
HRESULT STDMETHODCALLTYPE DeviceBehaviour<I>::GetDirect3D(IDirect3D9** ppD3D9) {
    // Refused before the AddRef below, so a failed call leaves no extra reference on the factory.
    if (!ppD3D9) return D3DERR_INVALIDCALL;
    // The game gets the factory wrapper, not the real factory, and so stays behind the wrappers.
    // By COM rules the caller owns the returned pointer and will release it, hence the added
    // reference.
    Parent->AddRef();
    *ppD3D9 = Parent;
    return D3D_OK;
}

template <class I>
HRESULT STDMETHODCALLTYPE DeviceBehaviour<I>::Reset(D3DPRESENT_PARAMETERS* pPresentationParameters) {
    // The lambda forwards the parameters ResetDevice hands it, not the game's pointer, so the
    // helper can reset with a different structure. ResetEx goes through the same helper and
    // differs only in its lambda.
    return ResetDevice(Inner, pPresentationParameters,
                       [this](D3DPRESENT_PARAMETERS* params) { return Inner->Reset(params); });
}

template <class I>
HRESULT STDMETHODCALLTYPE DeviceBehaviour<I>::Present(const RECT* src_rect, const RECT* dst_rect,
                                                      HWND dst_window_override, const RGNDATA* dirty_region) {
    // Runs ahead of the real call and whatever that call then returns. PresentEx repeats this
    // step, so a change here belongs there too.
    BeginFrameAtPresent(Inner);
    return Inner->Present(src_rect, dst_rect, dst_window_override, dirty_region);
}

template <class I>
HRESULT STDMETHODCALLTYPE DeviceBehaviour<I>::CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage,
                                                            D3DFORMAT Format, D3DPOOL Pool,
                                                            IDirect3DTexture9** ppTexture, HANDLE* pSharedHandle) {
    // Unlike the surface calls below, this one passes no lambda: the helper gets the whole
    // argument list together with Inner, and its result goes straight back to the game.
    return CreateRuledTexture(Inner, Width, Height, Levels, Usage, Format, Pool, ppTexture, pSharedHandle);
}

template <class I>
HRESULT STDMETHODCALLTYPE DeviceBehaviour<I>::CreateRenderTarget(UINT Width, UINT Height, D3DFORMAT Format,
                                                                 D3DMULTISAMPLE_TYPE MultiSample,
                                                                 DWORD MultisampleQuality, WINBOOL Lockable,
                                                                 IDirect3DSurface9** ppSurface,
                                                                 HANDLE* pSharedHandle) {
    // The lower-case width and height are the size CreateRuledSurface passes in, and they take the
    // place of the game's values in the real call. The other arguments are captured by reference,
    // so the lambda must not be kept beyond this call.
    return CreateRuledSurface(Inner, SurfaceKind::RenderTarget, Width, Height, Format, [&](UINT width, UINT height) {
        return Inner->CreateRenderTarget(width, height, Format, MultiSample, MultisampleQuality, Lockable, ppSurface,
                                         pSharedHandle);
    });
}

template <class I>
HRESULT STDMETHODCALLTYPE DeviceBehaviour<I>::CreateDepthStencilSurface(UINT Width, UINT Height, D3DFORMAT Format,
                                                                        D3DMULTISAMPLE_TYPE MultiSample,
                                                                        DWORD MultisampleQuality, WINBOOL Discard,
                                                                        IDirect3DSurface9** ppSurface,
                                                                        HANDLE* pSharedHandle) {
    // The kind is what tells the shared helper that this is a depth surface and not a render
    // target.
    return CreateRuledSurface(Inner, SurfaceKind::DepthStencilSurface, Width, Height, Format,
                              [&](UINT width, UINT height) {
                                  return Inner->CreateDepthStencilSurface(width, height, Format, MultiSample,
                                                                          MultisampleQuality, Discard, ppSurface,
                                                                          pSharedHandle);
                              });
}

template <class I>
HRESULT STDMETHODCALLTYPE DeviceBehaviour<I>::UpdateTexture(IDirect3DBaseTexture9* pSourceTexture,
                                                            IDirect3DBaseTexture9* pDestinationTexture) {
    return UpdateTexturePassingCrc(Inner, pSourceTexture, pDestinationTexture);
}

template <class I>
HRESULT STDMETHODCALLTYPE DeviceBehaviour<I>::CreateOffscreenPlainSurface(UINT Width, UINT Height,
                                                                          D3DFORMAT Format, D3DPOOL Pool,
                                                                          IDirect3DSurface9** ppSurface,
                                                                          HANDLE* pSharedHandle) {
    // Has to come before the real call, which takes its size from the same two variables.
    ForceGameSizedSurface(Width, Height);
    return Inner->CreateOffscreenPlainSurface(Width, Height, Format, Pool, ppSurface, pSharedHandle);
}

template <class I>
HRESULT STDMETHODCALLTYPE DeviceBehaviour<I>::BeginScene() {
    return BeginSceneClearingStages(Inner);
}

template <class I>
HRESULT STDMETHODCALLTYPE DeviceBehaviour<I>::EndScene() {
    // Direct3D 9 expects drawing between BeginScene and EndScene, so the frame work is done while
    // the scene is still open.
    OnFrame(Inner, true);
    return Inner->EndScene();
}

template <class I>
HRESULT STDMETHODCALLTYPE DeviceBehaviour<I>::SetViewport(const D3DVIEWPORT9* viewport) {
    // Both settings must be nonzero: a ForceWidth of 1920 with a ForceHeight of 0 changes nothing.
    // A null viewport is passed on for the real device to judge.
    if (viewport && ForceWidth != 0 && ForceHeight != 0) {
        // Every viewport, whatever its size; the game sees the forced size in its own structure.
        auto* own = const_cast<D3DVIEWPORT9*>(viewport);
        // Only the size is replaced; X, Y and the depth range stay as given. With 1920 x 1080
        // forced, an 800 x 600 viewport at (0, 0) reaches the device as 1920 x 1080 at (0, 0).
        own->Width = static_cast<DWORD>(ForceWidth);
        own->Height = static_cast<DWORD>(ForceHeight);
    }
    return Inner->SetViewport(viewport);
}

template <class I>
HRESULT STDMETHODCALLTYPE DeviceBehaviour<I>::SetTexture(DWORD Stage, IDirect3DBaseTexture9* pTexture) {
    return SetTextureRecordingStage(Inner, Stage, pTexture);
}

template <class I>
HRESULT STDMETHODCALLTYPE DeviceBehaviour<I>::SetScissorRect(const RECT* rect) {
    // The game is told that the call succeeded, while the device keeps the scissor rectangle it
    // already had.
    if (SkipSetScissorRect) return D3D_OK;
    return Inner->SetScissorRect(rect);
}

template <class I>
HRESULT STDMETHODCALLTYPE DeviceBehaviour<I>::DrawPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex,
                                                            UINT PrimitiveCount) {
    // The hook gets StreamOffset from the last SetStreamSource plus StartVertex, without a
    // multiplication by the stride: 256 and 12 give 268. The null pointer and 0 say that no vertex
    // data lies in the caller's memory. The real draw still uses the game's own arguments.
    return HookedDraw(Inner, StreamOffset + StartVertex, nullptr, 0,
                      [&] { return Inner->DrawPrimitive(PrimitiveType, StartVertex, PrimitiveCount); });
}

template <class I>
HRESULT STDMETHODCALLTYPE DeviceBehaviour<I>::DrawIndexedPrimitive(D3DPRIMITIVETYPE PrimitiveType,
                                                                   INT BaseVertexIndex, UINT MinVertexIndex,
                                                                   UINT NumVertices, UINT startIndex,
                                                                   UINT primCount) {
    // Indices, not bytes: added as they are, wrapping at 32 bits.
    uint32_t offset = StreamOffset + static_cast<uint32_t>(BaseVertexIndex) + MinVertexIndex;
    // A negative base works through the wrapping: a StreamOffset of 64, a BaseVertexIndex of -4
    // and a MinVertexIndex of 10 give 70. The sum is for the hook only; the real draw gets the
    // three values apart.
    return HookedDraw(Inner, offset, nullptr, 0, [&] {
        return Inner->DrawIndexedPrimitive(PrimitiveType, BaseVertexIndex, MinVertexIndex, NumVertices, startIndex,
                                           primCount);
    });
}

template <class I>
HRESULT STDMETHODCALLTYPE DeviceBehaviour<I>::DrawPrimitiveUP(D3DPRIMITIVETYPE primitive_type,
                                                              UINT primitive_count, const void* data, UINT stride) {
    // Vertices come from the caller's memory here, and Direct3D 9 itself unsets stream 0 after
    // such a draw. The record is cleared before the hook runs, so the hook cannot take an earlier
    // buffer for this draw's source. StreamOffset keeps its old value, which is why a plain 0 is
    // passed as the offset.
    StreamVertexBuffer = nullptr;
    // With no vertex buffer to refer to, the hook is given the data pointer and the number of
    // bytes that belong to the draw.
    return HookedDraw(Inner, 0, data, UpDrawVertexBytes(primitive_type, primitive_count, stride),
                      [&] { return Inner->DrawPrimitiveUP(primitive_type, primitive_count, data, stride); });
}

template <class I>
HRESULT STDMETHODCALLTYPE DeviceBehaviour<I>::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE primitive_type,
                                                                     UINT min_vertex_idx, UINT vertex_count,
                                                                     UINT primitive_count, const void* index_data,
                                                                     D3DFORMAT index_format, const void* data,
                                                                     UINT stride) {
    StreamVertexBuffer = nullptr;
    // The byte count is worked out from the vertex range and not from primitive_count, because an
    // indexed draw can use one vertex in several primitives.
    return HookedDraw(Inner, 0, data, IndexedUpDrawVertexBytes(min_vertex_idx, vertex_count, stride), [&] {
        return Inner->DrawIndexedPrimitiveUP(primitive_type, min_vertex_idx, vertex_count, primitive_count,
                                             index_data, index_format, data, stride);
    });
}

template <class I>
HRESULT STDMETHODCALLTYPE DeviceBehaviour<I>::CreateVertexShader(const DWORD* byte_code,
                                                                 IDirect3DVertexShader9** shader) {
    // The pointer stored here comes back through SetVertexShader, so CreateWrappedVertexShader and
    // BindVertexShader have to agree on what it refers to.
    return CreateWrappedVertexShader(Inner, byte_code, shader);
}

template <class I>
HRESULT STDMETHODCALLTYPE DeviceBehaviour<I>::SetVertexShader(IDirect3DVertexShader9* pShader) {
    return BindVertexShader(Inner, pShader);
}

template <class I>
HRESULT STDMETHODCALLTYPE DeviceBehaviour<I>::SetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9* pStreamData,
                                                              UINT OffsetInBytes, UINT Stride) {
    // Whatever the stream number, and even when the real call then fails.
    StreamVertexBuffer = pStreamData;
    // The last call wins: stream 0 at offset 0 followed by stream 1 at offset 512 leaves 512 for
    // the next draw.
    StreamOffset = OffsetInBytes;
    return Inner->SetStreamSource(StreamNumber, pStreamData, OffsetInBytes, Stride);
}

template <class I>
HRESULT STDMETHODCALLTYPE DeviceBehaviour<I>::CreatePixelShader(const DWORD* byte_code,
                                                                IDirect3DPixelShader9** shader) {
    return CreateWrappedPixelShader(Inner, byte_code, shader);
}

template <class I>
HRESULT STDMETHODCALLTYPE DeviceBehaviour<I>::SetPixelShader(IDirect3DPixelShader9* pShader) {
    // Has to accept what CreatePixelShader gave the game, just as with the vertex shader pair.
    return BindPixelShader(Inner, pShader);
}

// The header only declares the members and marks both instantiations extern, so these two lines
// produce the code. A further interface type would need a line here and one in the header.
template class DeviceBehaviour<IDirect3DDevice9>;
template class DeviceBehaviour<IDirect3DDevice9Ex>;

HRESULT STDMETHODCALLTYPE FakeDevice::SetFVF(DWORD FVF) {
    // Stored before the real call, so LastSetFVF holds the requested value even when the device
    // refuses it.
    LastSetFVF = FVF;
    return Inner->SetFVF(FVF);
}

HRESULT STDMETHODCALLTYPE FIDirect3DDevice9Ex::PresentEx(const RECT* src_rect, const RECT* dst_rect,
                                                         HWND dst_window_override, const RGNDATA* dirty_region,
                                                         DWORD flags) {
    BeginFrameAtPresent(Inner);
    return Inner->PresentEx(src_rect, dst_rect, dst_window_override, dirty_region, flags);
}

HRESULT STDMETHODCALLTYPE FIDirect3DDevice9Ex::CreateRenderTargetEx(UINT width, UINT height, D3DFORMAT format,
                                                                    D3DMULTISAMPLE_TYPE multisample_type,
                                                                    DWORD multisample_quality, WINBOOL lockable,
                                                                    IDirect3DSurface9** surface,
                                                                    HANDLE* shared_handle, DWORD usage) {
    // Uses the same kind as CreateRenderTarget, so targets made through either call meet the same
    // rules; usage is passed on unchanged.
    return CreateRuledSurface(Inner, SurfaceKind::RenderTarget, width, height, format, [&](UINT w, UINT h) {
        return Inner->CreateRenderTargetEx(w, h, format, multisample_type, multisample_quality, lockable, surface,
                                           shared_handle, usage);
    });
}

HRESULT STDMETHODCALLTYPE FIDirect3DDevice9Ex::CreateDepthStencilSurfaceEx(UINT width, UINT height,
                                                                           D3DFORMAT format,
                                                                           D3DMULTISAMPLE_TYPE multisample_type,
                                                                           DWORD multisample_quality,
                                                                           WINBOOL discard,
                                                                           IDirect3DSurface9** surface,
                                                                           HANDLE* shared_handle, DWORD usage) {
    return CreateRuledSurface(Inner, SurfaceKind::DepthStencilSurface, width, height, format, [&](UINT w, UINT h) {
        return Inner->CreateDepthStencilSurfaceEx(w, h, format, multisample_type, multisample_quality, discard,
                                                  surface, shared_handle, usage);
    });
}

HRESULT STDMETHODCALLTYPE FIDirect3DDevice9Ex::ResetEx(D3DPRESENT_PARAMETERS* parameters, D3DDISPLAYMODEEX* mode) {
    // Only the presentation parameters come from ResetDevice; mode reaches the real call exactly
    // as the game gave it.
    return ResetDevice(Inner, parameters,
                       [this, mode](D3DPRESENT_PARAMETERS* params) { return Inner->ResetEx(params, mode); });
}
