#pragma once
#include <d3d9.h>

// Answer of the private QueryInterface messages between the system's own wrappers.
// Callers compare with it for equality, never with SUCCEEDED().
constexpr HRESULT WrapperMarker = 0x1000000;

// IID_IDirect3D9 asks "are you one of ours?" (shader and texture wrappers answer);
// IID_IDirect3DVertexShader9 sets a factory or device wrapper's Inner;
// IID_IDirect3DPixelShader9 sets a device wrapper's Parent.
inline bool IsProbe(REFIID riid) { return IsEqualGUID(riid, IID_IDirect3D9) != 0; }
inline bool IsInnerSelector(REFIID riid) { return IsEqualGUID(riid, IID_IDirect3DVertexShader9) != 0; }
inline bool IsParentSelector(REFIID riid) { return IsEqualGUID(riid, IID_IDirect3DPixelShader9) != 0; }

// The pointer a selector carries: the caller passes the address of a variable holding it.
// NULL, or a variable holding NULL, carries nothing.
inline void* SelectorValue(void** ppvObj) { return ppvObj ? *ppvObj : nullptr; }

// Stores the pointer a selector carries into field; false, storing nothing, when it carries none.
template <class T>
bool TakeSelectorValue(void** ppvObj, T*& field) {
    void* value = SelectorValue(ppvObj);
    if (!value) return false;
    field = static_cast<T*>(value);
    return true;
}

// True when obj is one of the system's shader or texture wrappers. NULL is never probed.
inline bool IsSystemWrapper(IUnknown* obj) {
    if (!obj) return false;
    void* scratch = nullptr;
    return obj->QueryInterface(IID_IDirect3D9, &scratch) == WrapperMarker;
}
