#include "rec_d3d9.h"

#include <cstring>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/d3d9_methods.h"
#include "word32.h"

namespace {
// One logged call. The arguments are the words Word32 made of them at the time of the call; what a
// pointer argument pointed at is not kept.
struct Call {
    std::string name;
    // Null for the exported functions, which have no object. It is only compared, never followed,
    // as the object may be gone by the time the log is read.
    void* self;
    std::vector<uint32_t> args;
};

// Everything the objects and the Rec_ functions share. It has no lock, so calls must come from one
// thread at a time. Rec_Reset clears only part of it: the registries, the live count and the
// display mode outlast a reset because objects may still be alive.
struct State {
    D3DDISPLAYMODE displayMode = {1920, 1080, 60, D3DFMT_X8R8G8B8};
    // Told each name right after the call is logged, so a hook that asks for the last call finds
    // the one it is being told about.
    void (*hook)(const char* name) = nullptr;
    // Methods that do not look at this keep their behaviour even while it is set: GetDesc and
    // LockRect of a surface, Lock and GetDesc of a vertex buffer, SetStreamSource,
    // SetVertexDeclaration, and the methods of shaders, declarations and the factory.
    bool plainRecording = false;  // overrides with real behaviour only record
    std::vector<Call> log;
    // Keyed by method name alone, not by class or object: a result for "GetDesc" applies to
    // surfaces and vertex buffers alike. It stays in force until cleared or reset; answering it
    // does not use it up.
    std::map<std::string, uint32_t> results;
    bool factoryNull = false;
    const void* refusalLeaves = nullptr;  // what a refused slot leaves in its out pointer, or none
    // This and lastDevice hold no reference, so they may be followed only while somebody else
    // keeps the object alive.
    IDirect3D9Ex* lastFactory = nullptr;
    IDirect3DDevice9Ex* lastDevice = nullptr;
    // Raised and lowered by RecObject's constructor and destructor. Rec_Reset leaves it alone, so
    // a test compares it with an earlier reading or with zero once everything is released.
    int live = 0;
    // The first bytes of the two creation functions' own code, as they stood when each was last
    // called; zero before the first call.
    uint8_t create9Bytes[5] = {};
    uint8_t create9ExBytes[5] = {};
    // The registries are asked by address alone, so looking up a foreign or dangling pointer never
    // touches what it points at.
    std::set<const void*> surfaces;  // live stand-in surfaces, to tell them from foreign ones
    std::set<const void*> textures;
    std::set<const void*> vertexBuffers;
    std::set<const void*> declarations;
    std::set<const void*> cubeTextures;
    // What each device has bound as texture, render target and depth-stencil surface, by
    // (device, slot); kept without references and dropped when the object or device goes.
    std::map<std::pair<const void*, DWORD>, void*> bound;
    UINT rowPadding = 0;  // bytes added to the pitch of each surface made from now on
    int updateSurfaceSeen = -1;  // -1 none; else bit 0: a rect came, bit 1: a point came
    RECT updateRect = {};
    POINT updatePoint = {};
};

// A local static is built on the first call, so it is ready even when another file's static
// initialiser gets here first.
State& S() {
    static State state;
    return state;
}

// Appends a call with one word per argument, in the order given: Log(this, "GetLevelDesc", level,
// pDesc) stores two words, and a call without further arguments stores none.
template <class... A>
void Log(void* self, const char* name, const A&... args) {
    S().log.push_back(Call{name, self, {Word32(args)...}});
    // The hook comes after the push, so inside it Rec_CallCount() - 1 is the index of this very
    // call.
    if (S().hook) S().hook(name);
}

// Looks up a scripted result. When there is none, value is left untouched, and callers such as
// CreateDevice rely on that by filling in their default beforehand.
bool Scripted(const char* name, uint32_t* value) {
    auto it = S().results.find(name);
    if (it == S().results.end()) return false;
    *value = it->second;
    return true;
}

// A scripted result of a slot that hands out an object through out: a failure leaves what
// Rec_SetRefusalLeaves says there.
template <class T>
HRESULT Refused(uint32_t scripted, T** out) {
    // FAILED tests the sign of the result, so 0x8876086C is a failure and 0 or 1 is not. A
    // scripted success passes through here without writing anything to out.
    HRESULT hr = static_cast<HRESULT>(scripted);
    // The value is only stored, never followed, so a test may choose a pointer to nothing and
    // check that the caller leaves it alone after a failure.
    if (FAILED(hr) && out && S().refusalLeaves) *out = static_cast<T*>(const_cast<void*>(S().refusalLeaves));
    return hr;
}

// Turns the scripted word into the method's return type, or gives zero when nothing is scripted.
template <class R>
R Result(const char* name) {
    // A void method has nothing to answer; without this branch R result would not compile for it.
    if constexpr (std::is_void_v<R>) {
        return;
    } else {
        // Scripted leaves the word alone when it finds nothing, so this zero is the default
        // answer.
        uint32_t word = 0;
        Scripted(name, &word);
        R result;
        std::memset(&result, 0, sizeof result);
        // Copies four bytes at most. For a wider type, such as a pointer in a 64-bit build, they
        // land in the low half and the memset above keeps the rest zero; for a narrower type only
        // its own size is copied.
        std::memcpy(&result, &word, sizeof result < 4 ? sizeof result : 4);
        return result;
    }
}

// Logs the call with its arguments and answers the scripted result (0 by default).
template <class R>
struct Recorder {
    void* self;
    const char* name;
    template <class... A>
    R operator()(const A&... args) const {
        // Logging comes before the result is looked up, so a call that answers a failure is in the
        // log as well.
        Log(self, name, args...);
        return Result<R>(name);
    }
};

// Defines an override that only records. The args parameter brings its own parentheses, so it
// becomes the call of the Recorder: for UnlockRect the body reads Recorder<HRESULT>{this,
// "UnlockRect"}(). The logged and scripted name is the method's name turned into a string, so the
// two cannot drift apart.
#define REC_METHOD(ret, name, params, args) \
    ret STDMETHODCALLTYPE name params override { return Recorder<ret>{this, #name} args; }

// Reference counting shared by every stand-in object.
template <class I>
class RecObject : public I {
public:
    RecObject() { ++S().live; }
    // The destructor is virtual because Release deletes through this base, and the derived parts
    // have to unregister themselves and drop what they hold.
    virtual ~RecObject() {
        --S().live;
        auto& bound = S().bound;
        // Drops bindings from both sides: those made on this object when it is a device, and those
        // of this object on any device. Otherwise GetTexture or GetRenderTarget would hand out a
        // pointer to a destroyed object. erase returns the next iterator, so the walk goes on from
        // there.
        for (auto it = bound.begin(); it != bound.end();) {
            it = it->first.first == this || it->second == this ? bound.erase(it) : std::next(it);
        }
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        // The interface id is logged by address, as a GUID does not fit one word.
        Log(this, "QueryInterface", &riid, ppv);
        uint32_t scripted;
        // A scripted result replaces the whole lookup: no reference is added, and ppv is written
        // only when the script is a failure and a refusal value is set.
        if (Scripted("QueryInterface", &scripted)) return Refused(scripted, ppv);
        if (ppv && Answers(riid)) {
            *ppv = static_cast<I*>(this);
            // A virtual call, so a successful QueryInterface leaves two entries in the log: its
            // own, then AddRef.
            AddRef();
            return S_OK;
        }
        if (ppv) *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override {
        Log(this, "AddRef");
        return ++refs;
    }
    ULONG STDMETHODCALLTYPE Release() override {
        Log(this, "Release");
        // The count is copied out first, because refs is gone once the object has been deleted.
        ULONG left = --refs;
        if (left == 0) delete this;
        return left;
    }

protected:
    virtual bool Answers(REFIID riid) const = 0;

private:
    // The reference that belongs to whoever made the object; no AddRef is logged for it.
    ULONG refs = 1;
};

// Bytes of one texel in the formats that the system's own resources use; others count as 4.
UINT TexelBytes(D3DFORMAT format) {
    switch (format) {
    case D3DFMT_A32B32G32R32F: return 16;
    case D3DFMT_A16B16G16R16F:
    case D3DFMT_G32R32F: return 8;
    default: return 4;
    }
}

// Bytes of one 4x4 block of the block-compressed formats; 0 for every other format.
UINT BlockBytes(D3DFORMAT format) {
    // The zero for other formats doubles as the test for block compression in RowBytes, RowCount
    // and Lock.
    switch (format) {
    case D3DFMT_DXT1: return 8;
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
    case D3DFMT_DXT4:
    case D3DFMT_DXT5: return 16;
    default: return 0;
    }
}

// Bytes of one row of pixels (of blocks, for the block formats), and the number of such rows.
UINT RowBytes(UINT width, D3DFORMAT format) {
    // Partial blocks count as whole ones. Ten pixels of DXT1 are (10 + 3) / 4 = 3 blocks of 8
    // bytes, 24 in all; ten pixels of A8R8G8B8 are 40 bytes.
    return BlockBytes(format) ? (width + 3) / 4 * BlockBytes(format) : width * TexelBytes(format);
}
// Ten lines of a block format are 3 rows of blocks; in any other format they are 10 rows.
UINT RowCount(UINT height, D3DFORMAT format) { return BlockBytes(format) ? (height + 3) / 4 : height; }

// GUID has no operator<, which std::map needs for its keys. The order by bytes means nothing in
// itself; it only has to be consistent.
struct GuidLess {
    bool operator()(const GUID& a, const GUID& b) const { return std::memcmp(&a, &b, sizeof a) < 0; }
};

// What every resource answers for IDirect3DResource9; GUID arguments are logged by address.
// Private data is kept as the real runtime keeps it: bytes copied, or with D3DSPD_IUNKNOWN an
// interface pointer that is held with a reference until replaced, freed or the resource goes.
// A resource the device hands out holds a reference on the device, as the real runtime's do.
template <class I>
class RecResource : public RecObject<I> {
public:
    ~RecResource() override {
        // Runs after the derived class has unregistered itself. The device's reference is given up
        // last, since that may destroy the device.
        for (auto& entry : privateData) FreeEntry(entry.second);
        if (owner) owner->Release();
    }
    // To be called once at most, right after creation: a second call would overwrite owner without
    // releasing the first device. A resource for which it is not called keeps a null owner and no
    // hold on any device.
    void HoldDevice(IDirect3DDevice9Ex* device) {
        owner = device;
        owner->AddRef();
    }

    // Only recorded: ppDevice is not written even though the default answer is 0. RecShader's
    // GetDevice, by contrast, hands out the device.
    REC_METHOD(HRESULT, GetDevice, (IDirect3DDevice9** ppDevice), (ppDevice))
    HRESULT STDMETHODCALLTYPE SetPrivateData(REFGUID guid, const void* data, DWORD size, DWORD flags) override {
        // Plain recording logs the same words under the same name and stops there. It has to
        // return before the Log below, or the call would be logged twice.
        if (S().plainRecording) return Recorder<HRESULT>{this, "SetPrivateData"}(&guid, data, size, flags);
        Log(this, "SetPrivateData", &guid, data, size, flags);
        uint32_t scripted;
        if (Scripted("SetPrivateData", &scripted)) return static_cast<HRESULT>(scripted);
        if (!data) return D3DERR_INVALIDCALL;
        PrivateEntry entry;
        if (flags & D3DSPD_IUNKNOWN) {
            // For an interface, the size must be that of one pointer, whatever the object behind
            // it.
            if (size != sizeof(IUnknown*)) return D3DERR_INVALIDCALL;
            // With D3DSPD_IUNKNOWN, data is the interface pointer itself, not the address of a
            // variable holding one.
            entry.object = static_cast<IUnknown*>(const_cast<void*>(data));
            // The new object is referenced before the old entry is freed below. When the same
            // object is set again, its count then never touches zero in between.
            entry.object->AddRef();
        } else {
            const uint8_t* bytes = static_cast<const uint8_t*>(data);
            entry.bytes.assign(bytes, bytes + size);
        }
        auto found = privateData.find(guid);
        if (found != privateData.end()) {
            // An existing entry must give up its reference explicitly, as PrivateEntry does not
            // release anything by itself.
            FreeEntry(found->second);
            privateData.erase(found);
        }
        // Copying the entry into the map hands over the reference taken above: the local copy has
        // no destructor that would release it, so the count stays right.
        privateData[guid] = entry;
        return D3D_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPrivateData(REFGUID guid, void* data, DWORD* size) override {
        if (S().plainRecording) return Recorder<HRESULT>{this, "GetPrivateData"}(&guid, data, size);
        Log(this, "GetPrivateData", &guid, data, size);
        uint32_t scripted;
        if (Scripted("GetPrivateData", &scripted)) return static_cast<HRESULT>(scripted);
        auto found = privateData.find(guid);
        // Comes before the check of size, so an unknown GUID answers D3DERR_NOTFOUND even when
        // size is null.
        if (found == privateData.end()) return D3DERR_NOTFOUND;
        if (!size) return D3DERR_INVALIDCALL;
        const PrivateEntry& entry = found->second;
        DWORD stored = entry.object ? sizeof(IUnknown*) : static_cast<DWORD>(entry.bytes.size());
        // Without a buffer the call only asks for the size.
        if (!data) {
            *size = stored;
            return D3D_OK;
        }
        // The caller's room is read before size is overwritten with what is needed. With 16 bytes
        // stored and room for 4, the caller gets D3DERR_MOREDATA and reads 16.
        DWORD room = *size;
        *size = stored;
        if (room < stored) return D3DERR_MOREDATA;
        if (entry.object) {
            // The caller receives a reference of its own and has to release it; the stored one
            // stays with the resource.
            entry.object->AddRef();
            std::memcpy(data, &entry.object, sizeof entry.object);
        } else if (stored) {
            // Skipped for an entry of zero bytes, whose vector may have no memory to copy from.
            std::memcpy(data, entry.bytes.data(), stored);
        }
        return D3D_OK;
    }
    HRESULT STDMETHODCALLTYPE FreePrivateData(REFGUID guid) override {
        if (S().plainRecording) return Recorder<HRESULT>{this, "FreePrivateData"}(&guid);
        Log(this, "FreePrivateData", &guid);
        uint32_t scripted;
        if (Scripted("FreePrivateData", &scripted)) return static_cast<HRESULT>(scripted);
        auto found = privateData.find(guid);
        if (found == privateData.end()) return D3DERR_NOTFOUND;
        // Releases a stored interface before the map drops the entry, which would not do so.
        FreeEntry(found->second);
        privateData.erase(found);
        return D3D_OK;
    }
    REC_METHOD(DWORD, SetPriority, (DWORD PriorityNew), (PriorityNew))
    REC_METHOD(DWORD, GetPriority, (), ())
    REC_METHOD(void, PreLoad, (), ())
    REC_METHOD(D3DRESOURCETYPE, GetType, (), ())

private:
    // Holds either bytes or an object; a non-null object tells which. Copying an entry does not
    // change the object's count, so exactly one copy may count as its holder.
    struct PrivateEntry {
        std::vector<uint8_t> bytes;
        IUnknown* object = nullptr;
    };
    static void FreeEntry(PrivateEntry& entry) {
        // Setting the pointer to null afterwards keeps a second call on the same entry from
        // releasing twice.
        if (entry.object) entry.object->Release();
        entry.object = nullptr;
    }
    std::map<GUID, PrivateEntry, GuidLess> privateData;
    // Null, or a device on which this resource holds one reference.
    IDirect3DDevice9Ex* owner = nullptr;
};

// A surface with real memory: a lock hands out its bytes, which start as 0xCD each so that a
// test sees what was written and what was not. Rows of the DXT formats are rows of 4x4 blocks;
// each row holds Rec_SetRowPadding's extra bytes. A scripted LockRect or GetDesc fails.
class RecSurface final : public RecResource<IDirect3DSurface9> {
public:
    // The padding is taken from the state at creation, so later changes do not touch existing
    // surfaces. A 10 by 10 DXT1 surface made with 8 bytes of padding has a pitch of 24 + 8 = 32
    // and 3 rows of blocks, 96 bytes in all.
    RecSurface(UINT width, UINT height, D3DFORMAT format, DWORD usage, D3DPOOL pool,
               D3DMULTISAMPLE_TYPE multiSample = D3DMULTISAMPLE_NONE)
        : pitch(RowBytes(width, format) + S().rowPadding),
          bits(static_cast<size_t>(pitch) * RowCount(height, format), 0xCD) {
        desc.MultiSampleType = multiSample;
        desc.Format = format;
        desc.Type = D3DRTYPE_SURFACE;
        desc.Usage = usage;
        desc.Pool = pool;
        desc.Width = width;
        desc.Height = height;
        // From here on FindSurface recognises the pointer; the destructor takes it out again, so a
        // freed surface counts as foreign.
        S().surfaces.insert(this);
    }
    ~RecSurface() override { S().surfaces.erase(this); }

    // The texture whose level it is, for the interfaces a texture answers; nothing for any other
    // surface (the device, which a real surface would answer, is not given).
    HRESULT STDMETHODCALLTYPE GetContainer(REFIID riid, void** ppContainer) override {
        if (S().plainRecording) return Recorder<HRESULT>{this, "GetContainer"}(&riid, ppContainer);
        Log(this, "GetContainer", &riid, ppContainer);
        // A null out pointer is refused before the script is looked at, so even a scripted result
        // does not get past it.
        if (!ppContainer) return D3DERR_INVALIDCALL;
        *ppContainer = nullptr;
        uint32_t scripted;
        if (Scripted("GetContainer", &scripted)) return static_cast<HRESULT>(scripted);
        // A surface on its own, or a level whose texture is gone, has no container and ends here
        // as well.
        if (!container || !(IsEqualGUID(riid, IID_IDirect3DTexture9) || IsEqualGUID(riid, IID_IDirect3DBaseTexture9) ||
                            IsEqualGUID(riid, IID_IDirect3DResource9) || IsEqualGUID(riid, IID_IUnknown)))
            return E_NOINTERFACE;
        // The caller gets a counted reference on the texture, although the surface itself holds
        // none.
        container->AddRef();
        *ppContainer = container;
        return D3D_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDesc(D3DSURFACE_DESC* pDesc) override {
        Log(this, "GetDesc", pDesc);
        uint32_t scripted;
        if (Scripted("GetDesc", &scripted)) return static_cast<HRESULT>(scripted);
        if (!pDesc) return D3DERR_INVALIDCALL;
        *pDesc = desc;
        return D3D_OK;
    }
    HRESULT STDMETHODCALLTYPE LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override {
        Log(this, "LockRect", locked, rect, flags);
        // The work is done in Lock, which does not log, so that a texture can lock one of its
        // levels and leave a single entry in the log.
        return Lock(locked, rect);
    }
    // Locks are not tracked: the memory handed out stays in place until the surface is destroyed,
    // and locking twice or unlocking without a lock goes through.
    REC_METHOD(HRESULT, UnlockRect, (), ())
    REC_METHOD(HRESULT, GetDC, (HDC* phdc), (phdc))
    REC_METHOD(HRESULT, ReleaseDC, (HDC hdc), (hdc))

    HRESULT Lock(D3DLOCKED_RECT* locked, const RECT* rect) {
        uint32_t scripted;
        // As the script is read here, a result for "LockRect" covers both a surface's own lock and
        // a lock through its texture.
        if (Scripted("LockRect", &scripted)) return static_cast<HRESULT>(scripted);
        if (!locked) return D3DERR_INVALIDCALL;
        size_t offset = 0;
        if (rect && BlockBytes(desc.Format)) {
            // Only the top left corner matters, in whole blocks. For DXT5, left 8 and top 4 give
            // one row of blocks plus 2 * 16 bytes, so pitch + 32.
            offset = static_cast<size_t>(rect->top / 4) * pitch + (rect->left / 4) * BlockBytes(desc.Format);
        } else if (rect) {
            // For a four-byte format, left 3 and top 2 give 2 * pitch + 12.
            offset = static_cast<size_t>(rect->top) * pitch + rect->left * TexelBytes(desc.Format);
        }
        locked->Pitch = static_cast<INT>(pitch);
        locked->pBits = bits.data() + offset;
        return D3D_OK;
    }

    D3DSURFACE_DESC desc = {};
    UINT pitch;
    // Has to be declared after pitch: members are initialised in the order of declaration, and the
    // constructor computes this size from pitch.
    std::vector<uint8_t> bits;
    // Set by the texture's constructor and cleared by its destructor. It is not counted, because
    // the texture already owns the surface and a reference back would keep both alive for good.
    IDirect3DTexture9* container = nullptr;  // the texture of a level surface, while it lives

protected:
    bool Answers(REFIID riid) const override {
        return IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, IID_IDirect3DResource9) ||
               IsEqualGUID(riid, IID_IDirect3DSurface9);
    }
};

// The registry is asked before the cast, so the result can be followed. Null is never registered
// and gives null.
const RecSurface* FindSurface(const void* surface) {
    return S().surfaces.count(surface) ? static_cast<const RecSurface*>(surface) : nullptr;
}

// Copies the image of one stand-in surface into another of the same size and format; false,
// copying nothing, for any other pair.
bool CopyWholeSurface(IDirect3DSurface9* src, IDirect3DSurface9* dst) {
    const RecSurface* from = FindSurface(src);
    auto* to = const_cast<RecSurface*>(FindSurface(dst));
    if (!from || !to || from->desc.Format != to->desc.Format || from->desc.Width != to->desc.Width ||
        from->desc.Height != to->desc.Height)
        return false;
    // The length of the pixels without padding, so two surfaces made under different row paddings
    // still copy correctly, each stepping by its own pitch.
    UINT row = RowBytes(from->desc.Width, from->desc.Format);
    for (UINT y = 0; y < RowCount(from->desc.Height, from->desc.Format); ++y) {
        std::memcpy(to->bits.data() + static_cast<size_t>(y) * to->pitch,
                    from->bits.data() + static_cast<size_t>(y) * from->pitch, row);
    }
    return true;
}

// A texture owning one reference on each of its level surfaces. A scripted GetSurfaceLevel
// hands out no surface and answers the scripted value. While plain recording is set, its
// slots only record and answer their scripted result.
class RecTexture final : public RecResource<IDirect3DTexture9> {
public:
    RecTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool) {
        // Zero levels asks for the full chain down to 1 by 1. For 8 by 2 the loop runs three
        // times, through (8,2), (4,1) and (2,1), and the count ends at 4.
        if (levels == 0) {
            levels = 1;
            for (UINT w = width, h = height; w > 1 || h > 1; w = w > 1 ? w / 2 : 1, h = h > 1 ? h / 2 : 1) ++levels;
        }
        for (UINT i = 0; i < levels; ++i) {
            // A side may shift down to zero before the other has reached one: level 2 of an 8 by 2
            // texture is 2 by 0, which is raised to 2 by 1 below.
            UINT w = width >> i, h = height >> i;
            // The reference each level is born with is the one the texture owns. The levels hold
            // no device of their own; the texture does.
            levelSurfaces.push_back(new RecSurface(w ? w : 1, h ? h : 1, format, usage, pool));
            levelSurfaces.back()->container = this;
        }
        S().textures.insert(this);
    }
    ~RecTexture() override {
        S().textures.erase(this);
        for (RecSurface* level : levelSurfaces) {
            // A test may still hold the level, which then outlives the texture. Clearing the
            // pointer first makes its GetContainer answer E_NOINTERFACE instead of following a
            // destroyed texture.
            level->container = nullptr;
            level->Release();
        }
    }

    REC_METHOD(DWORD, SetLOD, (DWORD LODNew), (LODNew))
    REC_METHOD(DWORD, GetLOD, (), ())
    DWORD STDMETHODCALLTYPE GetLevelCount() override {
        // Only in this mode does a scripted count or the default 0 come back. Otherwise the true
        // number of levels is answered and a script for this name has no effect.
        if (S().plainRecording) return Recorder<DWORD>{this, "GetLevelCount"}();
        Log(this, "GetLevelCount");
        return static_cast<DWORD>(levelSurfaces.size());
    }
    REC_METHOD(HRESULT, SetAutoGenFilterType, (D3DTEXTUREFILTERTYPE FilterType), (FilterType))
    REC_METHOD(D3DTEXTUREFILTERTYPE, GetAutoGenFilterType, (), ())
    REC_METHOD(void, GenerateMipSubLevels, (), ())
    HRESULT STDMETHODCALLTYPE GetLevelDesc(UINT level, D3DSURFACE_DESC* pDesc) override {
        if (S().plainRecording) return Recorder<HRESULT>{this, "GetLevelDesc"}(level, pDesc);
        Log(this, "GetLevelDesc", level, pDesc);
        uint32_t scripted;
        if (Scripted("GetLevelDesc", &scripted)) return static_cast<HRESULT>(scripted);
        if (level >= levelSurfaces.size() || !pDesc) return D3DERR_INVALIDCALL;
        *pDesc = levelSurfaces[level]->desc;
        return D3D_OK;
    }
    HRESULT STDMETHODCALLTYPE GetSurfaceLevel(UINT level, IDirect3DSurface9** ppSurface) override {
        if (S().plainRecording) return Recorder<HRESULT>{this, "GetSurfaceLevel"}(level, ppSurface);
        Log(this, "GetSurfaceLevel", level, ppSurface);
        if (!ppSurface) return D3DERR_INVALIDCALL;
        *ppSurface = nullptr;
        uint32_t scripted;
        // The out pointer is already null here, so a refused call leaves null unless a refusal
        // value has been set.
        if (Scripted("GetSurfaceLevel", &scripted)) return Refused(scripted, ppSurface);
        if (level >= levelSurfaces.size()) return D3DERR_INVALIDCALL;
        // The surface is shared, not made anew: asking twice for a level gives the same pointer,
        // each time with one more reference for the caller to release.
        levelSurfaces[level]->AddRef();
        *ppSurface = levelSurfaces[level];
        return D3D_OK;
    }
    HRESULT STDMETHODCALLTYPE LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override {
        if (S().plainRecording) return Recorder<HRESULT>{this, "LockRect"}(level, locked, rect, flags);
        Log(this, "LockRect", level, locked, rect, flags);
        // Checked before Lock reads the script, so a level that does not exist is refused whatever
        // result is scripted.
        if (level >= levelSurfaces.size()) return D3DERR_INVALIDCALL;
        return levelSurfaces[level]->Lock(locked, rect);
    }
    REC_METHOD(HRESULT, UnlockRect, (UINT Level), (Level))
    REC_METHOD(HRESULT, AddDirtyRect, (const RECT* dirty_rect), (dirty_rect))

    std::vector<RecSurface*> levelSurfaces;

protected:
    bool Answers(REFIID riid) const override {
        return IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, IID_IDirect3DResource9) ||
               IsEqualGUID(riid, IID_IDirect3DBaseTexture9) || IsEqualGUID(riid, IID_IDirect3DTexture9);
    }
};

// A cube texture without memory: it only tells itself apart from a 2D texture.
class RecCubeTexture final : public RecResource<IDirect3DCubeTexture9> {
public:
    // Registered apart from the 2D textures: SetTexture accepts both kinds, while the helpers that
    // reach into a texture's levels look only among the 2D ones.
    RecCubeTexture() { S().cubeTextures.insert(this); }
    ~RecCubeTexture() override { S().cubeTextures.erase(this); }

    // These slots all answer 0 unless scripted and write nothing to their out pointers, so
    // GetCubeMapSurface hands out no surface and LockRect no memory.
    REC_METHOD(DWORD, SetLOD, (DWORD LODNew), (LODNew))
    REC_METHOD(DWORD, GetLOD, (), ())
    REC_METHOD(DWORD, GetLevelCount, (), ())
    REC_METHOD(HRESULT, SetAutoGenFilterType, (D3DTEXTUREFILTERTYPE FilterType), (FilterType))
    REC_METHOD(D3DTEXTUREFILTERTYPE, GetAutoGenFilterType, (), ())
    REC_METHOD(void, GenerateMipSubLevels, (), ())
    REC_METHOD(HRESULT, GetLevelDesc, (UINT level, D3DSURFACE_DESC* desc), (level, desc))
    REC_METHOD(HRESULT, GetCubeMapSurface, (D3DCUBEMAP_FACES face, UINT level, IDirect3DSurface9** surface),
               (face, level, surface))
    REC_METHOD(HRESULT, LockRect,
               (D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags),
               (face, level, locked, rect, flags))
    REC_METHOD(HRESULT, UnlockRect, (D3DCUBEMAP_FACES face, UINT level), (face, level))
    REC_METHOD(HRESULT, AddDirtyRect, (D3DCUBEMAP_FACES face, const RECT* dirty_rect), (face, dirty_rect))

protected:
    bool Answers(REFIID riid) const override {
        return IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, IID_IDirect3DResource9) ||
               IsEqualGUID(riid, IID_IDirect3DBaseTexture9) || IsEqualGUID(riid, IID_IDirect3DCubeTexture9);
    }
};

// Tokens of shader byte code up to and including its end token; comment blocks are skipped
// whole, and from shader model 2 on so are each instruction's operands, so that neither can
// pass for the end.
size_t ShaderTokenCount(const DWORD* code) {
    constexpr DWORD EndToken = 0x0000FFFF;
    // The major version sits in the second byte of the version token: 0xFFFE0200 is vertex shader
    // 2.0 and gives 2. Older models do not store a length in their instructions.
    const bool lengthInOpcode = ((code[0] >> 8) & 0xFF) >= 2;
    // Starts after the version token. The code must not be null and must have an end token, since
    // that token alone stops the walk.
    size_t i = 1;
    while (code[i] != EndToken) {
        DWORD token = code[i];
        if ((token & 0xFFFF) == 0xFFFE) {
            // A comment token carries its length in the upper word: 0x0003FFFE is followed by
            // three tokens of comment, so the walk moves on by four.
            i += 1 + ((token >> 16) & 0x7FFF);
        } else {
            // Bits 24 to 27 count the tokens after an instruction: 0x02000001 has two operands, so
            // the walk moves on by three. For model 1 the operands are stepped through one at a
            // time.
            i += 1 + (lengthInOpcode ? (token >> 24) & 0xF : 0);
        }
    }
    // i is the index of the end token, so one more makes it a count that includes that token.
    return i + 1;
}

// A vertex or pixel shader keeping a copy of its byte code; it holds a reference on its
// device, as the real runtime's do. A scripted GetFunction or GetDevice hands out nothing.
template <class I>
class RecShader final : public RecObject<I> {
public:
    // Null code gives an empty copy. It can arrive when a success is scripted for the creation,
    // which skips the check of the byte code.
    RecShader(IDirect3DDevice9Ex* device, const IID& iid, const DWORD* code)
        : device(device), iid(iid), code(code, code ? code + ShaderTokenCount(code) : code) {
        device->AddRef();
    }
    ~RecShader() override { device->Release(); }

    HRESULT STDMETHODCALLTYPE GetDevice(IDirect3DDevice9** ppDevice) override {
        Log(this, "GetDevice", ppDevice);
        if (!ppDevice) return D3DERR_INVALIDCALL;
        *ppDevice = nullptr;
        uint32_t scripted;
        if (Scripted("GetDevice", &scripted)) return static_cast<HRESULT>(scripted);
        device->AddRef();
        *ppDevice = device;
        return D3D_OK;
    }
    // Without a buffer it tells the size in bytes; a buffer must hold all of the byte code.
    HRESULT STDMETHODCALLTYPE GetFunction(void* pData, UINT* pSizeOfData) override {
        Log(this, "GetFunction", pData, pSizeOfData);
        uint32_t scripted;
        if (Scripted("GetFunction", &scripted)) return static_cast<HRESULT>(scripted);
        if (!pSizeOfData) return D3DERR_INVALIDCALL;
        // Counted in bytes although the copy is kept in tokens.
        UINT size = static_cast<UINT>(code.size() * sizeof(DWORD));
        if (pData) {
            // A buffer that is too small is refused without writing the needed size back.
            if (*pSizeOfData < size) return D3DERR_INVALIDCALL;
            // An empty copy may have no memory behind it, so nothing is copied then.
            if (size) std::memcpy(pData, code.data(), size);
        }
        *pSizeOfData = size;
        return D3D_OK;
    }

protected:
    bool Answers(REFIID riid) const override { return IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, iid); }

private:
    // Counted: taken in the constructor and released in the destructor, so a shader keeps its
    // device alive.
    IDirect3DDevice9Ex* device;
    IID iid;
    std::vector<DWORD> code;
};

// A vertex buffer with real memory (each byte 0xCD when made). A lock past the end of the
// buffer fails, as does a scripted Lock or GetDesc.
class RecVertexBuffer final : public RecResource<IDirect3DVertexBuffer9> {
public:
    RecVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool) : bytes(length, 0xCD) {
        desc.Format = D3DFMT_VERTEXDATA;
        desc.Type = D3DRTYPE_VERTEXBUFFER;
        desc.Usage = usage;
        desc.Pool = pool;
        desc.Size = length;
        desc.FVF = fvf;
        S().vertexBuffers.insert(this);
    }
    ~RecVertexBuffer() override { S().vertexBuffers.erase(this); }

    HRESULT STDMETHODCALLTYPE Lock(UINT offset, UINT size, void** data, DWORD flags) override {
        Log(this, "Lock", offset, size, data, flags);
        uint32_t scripted;
        if (Scripted("Lock", &scripted)) return static_cast<HRESULT>(scripted);
        if (!data) return D3DERR_INVALIDCALL;
        *data = nullptr;
        // The size is compared with what is left after offset, because offset + size could wrap
        // around. In a buffer of 100 bytes, offset 96 leaves 4, so a size of 8 is refused. A size
        // of 0 passes and gives a pointer at offset.
        if (offset > bytes.size() || size > bytes.size() - offset) return D3DERR_INVALIDCALL;
        *data = bytes.data() + offset;
        return D3D_OK;
    }
    REC_METHOD(HRESULT, Unlock, (), ())
    HRESULT STDMETHODCALLTYPE GetDesc(D3DVERTEXBUFFER_DESC* pDesc) override {
        Log(this, "GetDesc", pDesc);
        uint32_t scripted;
        if (Scripted("GetDesc", &scripted)) return static_cast<HRESULT>(scripted);
        if (!pDesc) return D3DERR_INVALIDCALL;
        *pDesc = desc;
        return D3D_OK;
    }

    D3DVERTEXBUFFER_DESC desc = {};
    std::vector<uint8_t> bytes;

protected:
    bool Answers(REFIID riid) const override {
        return IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, IID_IDirect3DResource9) ||
               IsEqualGUID(riid, IID_IDirect3DVertexBuffer9);
    }
};

// A vertex declaration keeping its elements, D3DDECL_END included.
class RecVertexDeclaration final : public RecObject<IDirect3DVertexDeclaration9> {
public:
    explicit RecVertexDeclaration(const D3DVERTEXELEMENT9* from) {
        // Copies up to and including the end marker, which has stream 0xFF. Should none come, it
        // stops after MAXD3DDECLLENGTH + 1 elements, the longest declaration with its marker.
        for (size_t i = 0; i <= MAXD3DDECLLENGTH; ++i) {
            elements.push_back(from[i]);
            if (from[i].Stream == 0xFF) break;
        }
        S().declarations.insert(this);
    }
    ~RecVertexDeclaration() override { S().declarations.erase(this); }

    REC_METHOD(HRESULT, GetDevice, (IDirect3DDevice9** ppDevice), (ppDevice))
    // Like the real runtime: always tells the count, and fills a given array with every element.
    HRESULT STDMETHODCALLTYPE GetDeclaration(D3DVERTEXELEMENT9* pElement, UINT* pNumElements) override {
        Log(this, "GetDeclaration", pElement, pNumElements);
        uint32_t scripted;
        if (Scripted("GetDeclaration", &scripted)) return static_cast<HRESULT>(scripted);
        // The incoming value is not read as the size of the array, so the caller must have room
        // for all elements. A declaration with one position element counts 2, the end marker being
        // the second.
        if (!pNumElements) return D3DERR_INVALIDCALL;
        *pNumElements = static_cast<UINT>(elements.size());
        if (pElement) std::memcpy(pElement, elements.data(), elements.size() * sizeof elements[0]);
        return D3D_OK;
    }

    std::vector<D3DVERTEXELEMENT9> elements;

protected:
    bool Answers(REFIID riid) const override {
        return IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, IID_IDirect3DVertexDeclaration9);
    }
};

// Holds one reference on a stand-in object, and none on a pointer it does not know (tests
// pass made-up ones); hands out only stand-in objects.
template <class I>
class HeldObject {
public:
    ~HeldObject() { Set(nullptr, false); }
    void Set(I* object, bool known) {
        // The new object is referenced before the old one is released, so setting the same object
        // again cannot destroy it in between.
        if (known) object->AddRef();
        if (held) held->Release();
        // An unknown pointer empties the slot rather than leaving the previous object there.
        held = known ? object : nullptr;
    }
    // Adds no reference; a getter that hands the object out has to add one for its caller.
    I* Get() const { return held; }

private:
    I* held = nullptr;
};

// Every device slot records; RecDevice below adds the slots that need real behaviour.
class RecDeviceBase : public RecObject<IDirect3DDevice9Ex> {
public:
    // The macros apply REC_METHOD to the device's methods. RecDevice overrides some of them and
    // calls these versions by their qualified name when only recording is wanted.
    D3D9_DEVICE_METHODS(REC_METHOD)
    D3D9EX_DEVICE_METHODS(REC_METHOD)
};

// Like the real runtime's devices, a device holds a reference on its factory.
class RecDevice final : public RecDeviceBase {
public:
    explicit RecDevice(IDirect3D9Ex* factory) : factory(factory) { factory->AddRef(); }
    ~RecDevice() override { factory->Release(); }

    // Resources with real memory. A scripted result makes the creation hand out nothing.
    HRESULT STDMETHODCALLTYPE CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format,
                                            D3DPOOL Pool, IDirect3DTexture9** ppTexture,
                                            HANDLE* pSharedHandle) override {
        // The base version logs the call itself, so this has to return before the Log below. It
        // writes nothing to ppTexture, not even null.
        if (S().plainRecording)
            return RecDeviceBase::CreateTexture(Width, Height, Levels, Usage, Format, Pool, ppTexture, pSharedHandle);
        Log(this, "CreateTexture", Width, Height, Levels, Usage, Format, Pool, ppTexture, pSharedHandle);
        if (!ppTexture) return D3DERR_INVALIDCALL;
        *ppTexture = nullptr;
        uint32_t scripted;
        // Any scripted result ends the call here, a success as well: the caller then sees a
        // success code next to a null texture.
        if (Scripted("CreateTexture", &scripted)) return Refused(scripted, ppTexture);
        auto* texture = new RecTexture(Width, Height, Levels, Usage, Format, Pool);
        // Keeps the device alive for as long as the texture lives, even after the test has
        // released the device.
        texture->HoldDevice(this);
        *ppTexture = texture;
        return D3D_OK;
    }
    HRESULT STDMETHODCALLTYPE CreateOffscreenPlainSurface(UINT Width, UINT Height, D3DFORMAT Format, D3DPOOL Pool,
                                                          IDirect3DSurface9** ppSurface,
                                                          HANDLE* pSharedHandle) override {
        if (S().plainRecording)
            return RecDeviceBase::CreateOffscreenPlainSurface(Width, Height, Format, Pool, ppSurface, pSharedHandle);
        // The surface made below has usage 0, so it cannot be the source of GetRenderTargetData,
        // and it is not made to hold the device.
        Log(this, "CreateOffscreenPlainSurface", Width, Height, Format, Pool, ppSurface, pSharedHandle);
        if (!ppSurface) return D3DERR_INVALIDCALL;
        *ppSurface = nullptr;
        uint32_t scripted;
        if (Scripted("CreateOffscreenPlainSurface", &scripted)) return Refused(scripted, ppSurface);
        *ppSurface = new RecSurface(Width, Height, Format, 0, Pool);
        return D3D_OK;
    }
    HRESULT STDMETHODCALLTYPE CreateVertexBuffer(UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool,
                                                 IDirect3DVertexBuffer9** ppVertexBuffer,
                                                 HANDLE* pSharedHandle) override {
        if (S().plainRecording)
            return RecDeviceBase::CreateVertexBuffer(Length, Usage, FVF, Pool, ppVertexBuffer, pSharedHandle);
        Log(this, "CreateVertexBuffer", Length, Usage, FVF, Pool, ppVertexBuffer, pSharedHandle);
        if (!ppVertexBuffer) return D3DERR_INVALIDCALL;
        *ppVertexBuffer = nullptr;
        uint32_t scripted;
        // Unlike CreateTexture, this returns the scripted value directly, so the refusal value of
        // Rec_SetRefusalLeaves is not used and the out pointer stays null.
        if (Scripted("CreateVertexBuffer", &scripted)) return static_cast<HRESULT>(scripted);
        *ppVertexBuffer = new RecVertexBuffer(Length, Usage, FVF, Pool);
        return D3D_OK;
    }
    HRESULT STDMETHODCALLTYPE CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                                      IDirect3DVertexDeclaration9** declaration) override {
        if (S().plainRecording) return RecDeviceBase::CreateVertexDeclaration(elements, declaration);
        Log(this, "CreateVertexDeclaration", elements, declaration);
        if (!elements || !declaration) return D3DERR_INVALIDCALL;
        *declaration = nullptr;
        uint32_t scripted;
        if (Scripted("CreateVertexDeclaration", &scripted)) return static_cast<HRESULT>(scripted);
        *declaration = new RecVertexDeclaration(elements);
        return D3D_OK;
    }
    // Stream sources and the vertex declaration: the device holds and hands back stand-in
    // objects as the real runtime does; other pointers are only recorded.
    HRESULT STDMETHODCALLTYPE SetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9* pStreamData,
                                              UINT OffsetInBytes, UINT Stride) override {
        Log(this, "SetStreamSource", StreamNumber, pStreamData, OffsetInBytes, Stride);
        uint32_t scripted;
        if (Scripted("SetStreamSource", &scripted)) return static_cast<HRESULT>(scripted);
        if (StreamNumber >= StreamCount) return D3DERR_INVALIDCALL;
        // Null and unknown pointers are not in the registry, so both empty the stream. The offset
        // and stride below are kept in either case.
        streams[StreamNumber].Set(pStreamData, S().vertexBuffers.count(pStreamData) != 0);
        streamOffsets[StreamNumber] = OffsetInBytes;
        streamStrides[StreamNumber] = Stride;
        return D3D_OK;
    }
    HRESULT STDMETHODCALLTYPE GetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9** ppStreamData,
                                              UINT* OffsetInBytes, UINT* pStride) override {
        if (S().plainRecording)
            return RecDeviceBase::GetStreamSource(StreamNumber, ppStreamData, OffsetInBytes, pStride);
        Log(this, "GetStreamSource", StreamNumber, ppStreamData, OffsetInBytes, pStride);
        // All three out pointers are needed, and this is checked before the script. A scripted
        // result then leaves null in ppStreamData and does not touch the other two.
        if (!ppStreamData || !OffsetInBytes || !pStride) return D3DERR_INVALIDCALL;
        *ppStreamData = nullptr;
        uint32_t scripted;
        if (Scripted("GetStreamSource", &scripted)) return static_cast<HRESULT>(scripted);
        if (StreamNumber >= StreamCount) return D3DERR_INVALIDCALL;
        // The assignment is the condition: an empty stream gives null and skips the AddRef;
        // otherwise the caller gets a reference of its own.
        if ((*ppStreamData = streams[StreamNumber].Get())) (*ppStreamData)->AddRef();
        *OffsetInBytes = streamOffsets[StreamNumber];
        *pStride = streamStrides[StreamNumber];
        return D3D_OK;
    }
    HRESULT STDMETHODCALLTYPE SetVertexDeclaration(IDirect3DVertexDeclaration9* pDecl) override {
        Log(this, "SetVertexDeclaration", pDecl);
        uint32_t scripted;
        if (Scripted("SetVertexDeclaration", &scripted)) return static_cast<HRESULT>(scripted);
        // A declaration the registry does not know clears the current one, so GetVertexDeclaration
        // then hands back null.
        declaration.Set(pDecl, S().declarations.count(pDecl) != 0);
        return D3D_OK;
    }
    HRESULT STDMETHODCALLTYPE GetVertexDeclaration(IDirect3DVertexDeclaration9** ppDecl) override {
        if (S().plainRecording) return RecDeviceBase::GetVertexDeclaration(ppDecl);
        Log(this, "GetVertexDeclaration", ppDecl);
        if (!ppDecl) return D3DERR_INVALIDCALL;
        *ppDecl = nullptr;
        uint32_t scripted;
        if (Scripted("GetVertexDeclaration", &scripted)) return static_cast<HRESULT>(scripted);
        if ((*ppDecl = declaration.Get())) (*ppDecl)->AddRef();
        return D3D_OK;
    }
    // Render targets and depth-stencil surfaces with real memory, in the default pool, holding
    // the device; a scripted result makes nothing.
    HRESULT STDMETHODCALLTYPE CreateRenderTarget(UINT Width, UINT Height, D3DFORMAT Format,
                                                 D3DMULTISAMPLE_TYPE MultiSample, DWORD MultisampleQuality,
                                                 WINBOOL Lockable, IDirect3DSurface9** ppSurface,
                                                 HANDLE* pSharedHandle) override {
        if (S().plainRecording)
            return RecDeviceBase::CreateRenderTarget(Width, Height, Format, MultiSample, MultisampleQuality, Lockable,
                                                     ppSurface, pSharedHandle);
        Log(this, "CreateRenderTarget", Width, Height, Format, MultiSample, MultisampleQuality, Lockable, ppSurface,
            pSharedHandle);
        // The name passed on selects the script, so it must match the one logged above. Quality
        // and Lockable are only logged and play no part in the surface.
        return MakeSurface("CreateRenderTarget", Width, Height, Format, D3DUSAGE_RENDERTARGET, MultiSample, ppSurface);
    }
    HRESULT STDMETHODCALLTYPE CreateDepthStencilSurface(UINT Width, UINT Height, D3DFORMAT Format,
                                                        D3DMULTISAMPLE_TYPE MultiSample, DWORD MultisampleQuality,
                                                        WINBOOL Discard, IDirect3DSurface9** ppSurface,
                                                        HANDLE* pSharedHandle) override {
        if (S().plainRecording)
            return RecDeviceBase::CreateDepthStencilSurface(Width, Height, Format, MultiSample, MultisampleQuality,
                                                            Discard, ppSurface, pSharedHandle);
        Log(this, "CreateDepthStencilSurface", Width, Height, Format, MultiSample, MultisampleQuality, Discard,
            ppSurface, pSharedHandle);
        return MakeSurface("CreateDepthStencilSurface", Width, Height, Format, D3DUSAGE_DEPTHSTENCIL, MultiSample,
                           ppSurface);
    }
    HRESULT STDMETHODCALLTYPE CreateRenderTargetEx(UINT width, UINT height, D3DFORMAT format,
                                                   D3DMULTISAMPLE_TYPE multisample, DWORD quality, WINBOOL lockable,
                                                   IDirect3DSurface9** surface, HANDLE* shared, DWORD usage) override {
        if (S().plainRecording)
            return RecDeviceBase::CreateRenderTargetEx(width, height, format, multisample, quality, lockable, surface,
                                                       shared, usage);
        Log(this, "CreateRenderTargetEx", width, height, format, multisample, quality, lockable, surface, shared,
            usage);
        // The render target bit is added whatever usage the caller gives, since
        // GetRenderTargetData looks for it.
        return MakeSurface("CreateRenderTargetEx", width, height, format, D3DUSAGE_RENDERTARGET | usage, multisample,
                           surface);
    }
    HRESULT STDMETHODCALLTYPE CreateDepthStencilSurfaceEx(UINT width, UINT height, D3DFORMAT format,
                                                          D3DMULTISAMPLE_TYPE multisample, DWORD quality,
                                                          WINBOOL discard, IDirect3DSurface9** surface, HANDLE* shared,
                                                          DWORD usage) override {
        if (S().plainRecording)
            return RecDeviceBase::CreateDepthStencilSurfaceEx(width, height, format, multisample, quality, discard,
                                                              surface, shared, usage);
        Log(this, "CreateDepthStencilSurfaceEx", width, height, format, multisample, quality, discard, surface, shared,
            usage);
        return MakeSurface("CreateDepthStencilSurfaceEx", width, height, format, D3DUSAGE_DEPTHSTENCIL | usage,
                           multisample, surface);
    }
    // Whole-surface copies between stand-in surfaces of one size and format (a multisampled
    // source resolved by StretchRect). GetRenderTargetData refuses, as the real runtime does, a
    // source that is no render target or is multisampled, and a destination outside system memory.
    HRESULT STDMETHODCALLTYPE StretchRect(IDirect3DSurface9* src, const RECT* srcRect, IDirect3DSurface9* dst,
                                          const RECT* dstRect, D3DTEXTUREFILTERTYPE filter) override {
        if (S().plainRecording) return RecDeviceBase::StretchRect(src, srcRect, dst, dstRect, filter);
        Log(this, "StretchRect", src, srcRect, dst, dstRect, filter);
        uint32_t scripted;
        if (Scripted("StretchRect", &scripted)) return static_cast<HRESULT>(scripted);
        // A copy with a rectangle, or between surfaces that differ in size or format, changes no
        // pixels but still answers D3D_OK.
        if (!srcRect && !dstRect) CopyWholeSurface(src, dst);
        return D3D_OK;
    }
    HRESULT STDMETHODCALLTYPE GetRenderTargetData(IDirect3DSurface9* src, IDirect3DSurface9* dst) override {
        if (S().plainRecording) return RecDeviceBase::GetRenderTargetData(src, dst);
        Log(this, "GetRenderTargetData", src, dst);
        uint32_t scripted;
        if (Scripted("GetRenderTargetData", &scripted)) return static_cast<HRESULT>(scripted);
        const RecSurface* from = FindSurface(src);
        const RecSurface* to = FindSurface(dst);
        // Unknown pointers are refused here, in contrast to StretchRect, which accepts them and
        // does nothing.
        if (!from || !to || !(from->desc.Usage & D3DUSAGE_RENDERTARGET) ||
            from->desc.MultiSampleType != D3DMULTISAMPLE_NONE || to->desc.Pool != D3DPOOL_SYSTEMMEM)
            return D3DERR_INVALIDCALL;
        // Surfaces of different size or format are an error in this call.
        return CopyWholeSurface(src, dst) ? D3D_OK : D3DERR_INVALIDCALL;
    }
    // Shaders with real counts and a copy of their byte code. Unscripted, byte code of the
    // other kind (or none) is refused, as the real runtime refuses it; a scripted failure makes
    // nothing, a scripted success makes the shader whatever the byte code and answers that value.
    HRESULT STDMETHODCALLTYPE CreateVertexShader(const DWORD* byte_code, IDirect3DVertexShader9** shader) override {
        if (S().plainRecording) return RecDeviceBase::CreateVertexShader(byte_code, shader);
        Log(this, "CreateVertexShader", byte_code, shader);
        return CreateShader("CreateVertexShader", VertexShaderVersion, IID_IDirect3DVertexShader9, byte_code, shader);
    }
    HRESULT STDMETHODCALLTYPE CreatePixelShader(const DWORD* byte_code, IDirect3DPixelShader9** shader) override {
        if (S().plainRecording) return RecDeviceBase::CreatePixelShader(byte_code, shader);
        Log(this, "CreatePixelShader", byte_code, shader);
        return CreateShader("CreatePixelShader", PixelShaderVersion, IID_IDirect3DPixelShader9, byte_code, shader);
    }
    // The adapter's display mode (Rec_SetDisplayMode); a scripted result writes nothing.
    HRESULT STDMETHODCALLTYPE GetDisplayMode(UINT iSwapChain, D3DDISPLAYMODE* pMode) override {
        if (S().plainRecording) return RecDeviceBase::GetDisplayMode(iSwapChain, pMode);
        Log(this, "GetDisplayMode", iSwapChain, pMode);
        uint32_t scripted;
        if (Scripted("GetDisplayMode", &scripted)) return static_cast<HRESULT>(scripted);
        if (!pMode) return D3DERR_INVALIDCALL;
        *pMode = S().displayMode;
        return D3D_OK;
    }
    // Records the rectangle and point by value, and copies the texels between stand-in
    // surfaces of one format, as the real runtime would.
    HRESULT STDMETHODCALLTYPE UpdateSurface(IDirect3DSurface9* src, const RECT* srcRect, IDirect3DSurface9* dst,
                                            const POINT* dstPoint) override {
        if (S().plainRecording) return RecDeviceBase::UpdateSurface(src, srcRect, dst, dstPoint);
        Log(this, "UpdateSurface", src, srcRect, dst, dstPoint);
        // Noted before the script is read, so a test sees the arguments of a refused call too. A
        // rectangle alone gives 1, a point alone 2, both 3 and neither 0.
        S().updateSurfaceSeen = (srcRect ? 1 : 0) | (dstPoint ? 2 : 0);
        // Copied by value because the pointers in the log may refer to the caller's local
        // variables, which are gone when the test looks.
        S().updateRect = srcRect ? *srcRect : RECT{};
        S().updatePoint = dstPoint ? *dstPoint : POINT{};
        uint32_t scripted;
        if (Scripted("UpdateSurface", &scripted)) return static_cast<HRESULT>(scripted);
        const RecSurface* from = FindSurface(src);
        auto* to = const_cast<RecSurface*>(FindSurface(dst));
        // The call counts as recorded and successful, but no texel moves.
        if (!from || !to || from->desc.Format != to->desc.Format) return D3D_OK;
        RECT r = srcRect ? *srcRect : RECT{0, 0, static_cast<LONG>(from->desc.Width), static_cast<LONG>(from->desc.Height)};
        POINT at = dstPoint ? *dstPoint : POINT{0, 0};
        UINT texel = TexelBytes(from->desc.Format);
        for (LONG y = r.top; y < r.bottom; ++y) {
            std::memcpy(to->bits.data() + (at.y + y - r.top) * to->pitch + at.x * texel,
                        from->bits.data() + y * from->pitch + r.left * texel, (r.right - r.left) * texel);
        }
        return D3D_OK;
    }

    HRESULT STDMETHODCALLTYPE CreateCubeTexture(UINT EdgeLength, UINT Levels, DWORD Usage, D3DFORMAT Format,
                                                D3DPOOL Pool, IDirect3DCubeTexture9** ppCubeTexture,
                                                HANDLE* pSharedHandle) override {
        if (S().plainRecording)
            return RecDeviceBase::CreateCubeTexture(EdgeLength, Levels, Usage, Format, Pool, ppCubeTexture,
                                                    pSharedHandle);
        // The size, format and pool are only logged; the cube texture made below keeps none of
        // them and does not hold the device.
        Log(this, "CreateCubeTexture", EdgeLength, Levels, Usage, Format, Pool, ppCubeTexture, pSharedHandle);
        if (!ppCubeTexture) return D3DERR_INVALIDCALL;
        *ppCubeTexture = nullptr;
        uint32_t scripted;
        if (Scripted("CreateCubeTexture", &scripted)) return static_cast<HRESULT>(scripted);
        *ppCubeTexture = new RecCubeTexture();
        return D3D_OK;
    }

    // Textures per sampler stage, render targets and the depth-stencil surface: what was set is
    // what a getter hands back (with a reference, as the runtime's getters add one). Unlike the
    // runtime the device holds no reference of its own, so that tests count only the game's and
    // the system's; an object that goes is unbound. Pointers that are no stand-in object are
    // only recorded. A scripted result is answered without any effect.
    HRESULT STDMETHODCALLTYPE SetTexture(DWORD Stage, IDirect3DBaseTexture9* pTexture) override {
        if (S().plainRecording) return RecDeviceBase::SetTexture(Stage, pTexture);
        Log(this, "SetTexture", Stage, pTexture);
        uint32_t scripted;
        if (Scripted("SetTexture", &scripted)) return static_cast<HRESULT>(scripted);
        if (!IsSamplerStage(Stage)) return D3DERR_INVALIDCALL;
        // An unknown pointer answers D3D_OK and leaves the earlier binding in place; only null
        // clears the stage.
        if (!pTexture || S().textures.count(pTexture) || S().cubeTextures.count(pTexture))
            Bind(TextureSlot + Stage, pTexture);
        return D3D_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTexture(DWORD Stage, IDirect3DBaseTexture9** ppTexture) override {
        if (S().plainRecording) return RecDeviceBase::GetTexture(Stage, ppTexture);
        Log(this, "GetTexture", Stage, ppTexture);
        // An empty stage is a success with a null texture, hence D3D_OK as the answer for nothing
        // bound.
        return HandOut("GetTexture", IsSamplerStage(Stage), TextureSlot + Stage, D3D_OK, ppTexture);
    }
    // Setting render target 0 resets the viewport and the scissor rectangle to the whole of the
    // new target; index 0 cannot be left without a target, and there are four.
    HRESULT STDMETHODCALLTYPE SetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9* pRenderTarget) override {
        if (S().plainRecording) return RecDeviceBase::SetRenderTarget(RenderTargetIndex, pRenderTarget);
        Log(this, "SetRenderTarget", RenderTargetIndex, pRenderTarget);
        uint32_t scripted;
        if (Scripted("SetRenderTarget", &scripted)) return static_cast<HRESULT>(scripted);
        // Refusing null at index 0 also protects the code below, which reads the surface's size
        // for that index without another check.
        if (RenderTargetIndex >= RenderTargetCount || (RenderTargetIndex == 0 && !pRenderTarget))
            return D3DERR_INVALIDCALL;
        const RecSurface* surface = FindSurface(pRenderTarget);
        // A foreign pointer has no description to take a size from, so the binding, the viewport
        // and the scissor rectangle all stay as they are.
        if (pRenderTarget && !surface) return D3D_OK;
        Bind(RenderTargetSlot + RenderTargetIndex, pRenderTarget);
        if (RenderTargetIndex == 0) {
            // A 64 by 64 target gives a viewport from 0,0 of 64 by 64 with the full depth range 0
            // to 1. Any viewport set earlier is lost, so a caller has to set its own after the
            // target.
            viewport = D3DVIEWPORT9{0, 0, surface->desc.Width, surface->desc.Height, 0, 1};
            scissorRect = RECT{0, 0, static_cast<LONG>(surface->desc.Width), static_cast<LONG>(surface->desc.Height)};
        }
        return D3D_OK;
    }
    HRESULT STDMETHODCALLTYPE GetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9** ppRenderTarget) override {
        if (S().plainRecording) return RecDeviceBase::GetRenderTarget(RenderTargetIndex, ppRenderTarget);
        Log(this, "GetRenderTarget", RenderTargetIndex, ppRenderTarget);
        // An index of 4 or more is an invalid call, while a valid index with nothing bound answers
        // D3DERR_NOTFOUND with a null surface.
        return HandOut("GetRenderTarget", RenderTargetIndex < RenderTargetCount, RenderTargetSlot + RenderTargetIndex,
                       D3DERR_NOTFOUND, ppRenderTarget);
    }
    HRESULT STDMETHODCALLTYPE SetDepthStencilSurface(IDirect3DSurface9* pNewZStencil) override {
        if (S().plainRecording) return RecDeviceBase::SetDepthStencilSurface(pNewZStencil);
        Log(this, "SetDepthStencilSurface", pNewZStencil);
        uint32_t scripted;
        if (Scripted("SetDepthStencilSurface", &scripted)) return static_cast<HRESULT>(scripted);
        // Null unbinds the surface; an unknown pointer changes nothing.
        if (!pNewZStencil || FindSurface(pNewZStencil)) Bind(DepthStencilSlot, pNewZStencil);
        return D3D_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDepthStencilSurface(IDirect3DSurface9** ppZStencilSurface) override {
        if (S().plainRecording) return RecDeviceBase::GetDepthStencilSurface(ppZStencilSurface);
        Log(this, "GetDepthStencilSurface", ppZStencilSurface);
        return HandOut("GetDepthStencilSurface", true, DepthStencilSlot, D3DERR_NOTFOUND, ppZStencilSurface);
    }
    // Sampler states and the viewport are kept as set; a state never set reads 0.
    HRESULT STDMETHODCALLTYPE SetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD Value) override {
        if (S().plainRecording) return RecDeviceBase::SetSamplerState(Sampler, Type, Value);
        Log(this, "SetSamplerState", Sampler, Type, Value);
        uint32_t scripted;
        if (Scripted("SetSamplerState", &scripted)) return static_cast<HRESULT>(scripted);
        if (!IsSamplerStage(Sampler)) return D3DERR_INVALIDCALL;
        samplerStates[{Sampler, Type}] = Value;
        return D3D_OK;
    }
    HRESULT STDMETHODCALLTYPE GetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD* pValue) override {
        if (S().plainRecording) return RecDeviceBase::GetSamplerState(Sampler, Type, pValue);
        Log(this, "GetSamplerState", Sampler, Type, pValue);
        uint32_t scripted;
        if (Scripted("GetSamplerState", &scripted)) return static_cast<HRESULT>(scripted);
        if (!pValue || !IsSamplerStage(Sampler)) return D3DERR_INVALIDCALL;
        // Uses find rather than the index operator, so reading a state does not create an entry
        // for it.
        auto found = samplerStates.find({Sampler, Type});
        *pValue = found == samplerStates.end() ? 0 : found->second;
        return D3D_OK;
    }
    HRESULT STDMETHODCALLTYPE SetViewport(const D3DVIEWPORT9* pViewport) override {
        if (S().plainRecording) return RecDeviceBase::SetViewport(pViewport);
        Log(this, "SetViewport", pViewport);
        uint32_t scripted;
        if (Scripted("SetViewport", &scripted)) return static_cast<HRESULT>(scripted);
        if (pViewport) viewport = *pViewport;  // none is only recorded
        return D3D_OK;
    }
    HRESULT STDMETHODCALLTYPE GetViewport(D3DVIEWPORT9* pViewport) override {
        if (S().plainRecording) return RecDeviceBase::GetViewport(pViewport);
        Log(this, "GetViewport", pViewport);
        uint32_t scripted;
        if (Scripted("GetViewport", &scripted)) return static_cast<HRESULT>(scripted);
        if (!pViewport) return D3DERR_INVALIDCALL;
        *pViewport = viewport;
        return D3D_OK;
    }
    // The scissor rectangle likewise.
    HRESULT STDMETHODCALLTYPE SetScissorRect(const RECT* pRect) override {
        if (S().plainRecording) return RecDeviceBase::SetScissorRect(pRect);
        Log(this, "SetScissorRect", pRect);
        uint32_t scripted;
        if (Scripted("SetScissorRect", &scripted)) return static_cast<HRESULT>(scripted);
        // Null is refused here, whereas SetViewport accepts it without effect.
        if (!pRect) return D3DERR_INVALIDCALL;
        scissorRect = *pRect;
        return D3D_OK;
    }
    HRESULT STDMETHODCALLTYPE GetScissorRect(RECT* pRect) override {
        if (S().plainRecording) return RecDeviceBase::GetScissorRect(pRect);
        Log(this, "GetScissorRect", pRect);
        uint32_t scripted;
        if (Scripted("GetScissorRect", &scripted)) return static_cast<HRESULT>(scripted);
        if (!pRect) return D3DERR_INVALIDCALL;
        *pRect = scissorRect;
        return D3D_OK;
    }

    // Float constant registers, one file per kind and device, zero at first: what a Set wrote a
    // Get reads back. A range past the file or a null pointer is refused; a scripted result
    // touches nothing.
#define REC_CONSTANT_FILE(Kind, file)                                                                        \
    HRESULT STDMETHODCALLTYPE Set##Kind##ShaderConstantF(UINT reg, const float* data, UINT count) override { \
        if (S().plainRecording) return RecDeviceBase::Set##Kind##ShaderConstantF(reg, data, count);          \
        Log(this, "Set" #Kind "ShaderConstantF", reg, data, count);                                          \
        return CopyConstants("Set" #Kind "ShaderConstantF", file, reg, count, data, nullptr);                \
    }                                                                                                        \
    HRESULT STDMETHODCALLTYPE Get##Kind##ShaderConstantF(UINT reg, float* data, UINT count) override {       \
        if (S().plainRecording) return RecDeviceBase::Get##Kind##ShaderConstantF(reg, data, count);          \
        Log(this, "Get" #Kind "ShaderConstantF", reg, data, count);                                          \
        return CopyConstants("Get" #Kind "ShaderConstantF", file, reg, count, nullptr, data);                \
    }
    // Each use defines a Set and a Get over one array. Set passes its data as the source with no
    // destination and Get the other way round, which tells CopyConstants the direction.
    REC_CONSTANT_FILE(Vertex, vertexConstants)
    REC_CONSTANT_FILE(Pixel, pixelConstants)
#undef REC_CONSTANT_FILE

protected:
    bool Answers(REFIID riid) const override {
        return IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, IID_IDirect3DDevice9) ||
               IsEqualGUID(riid, IID_IDirect3DDevice9Ex);
    }

private:
    // Shared by the four methods that create render targets and depth-stencil surfaces. The caller
    // has already logged the call; name only finds the script.
    HRESULT MakeSurface(const char* name, UINT width, UINT height, D3DFORMAT format, DWORD usage,
                        D3DMULTISAMPLE_TYPE multisample, IDirect3DSurface9** surface) {
        if (!surface) return D3DERR_INVALIDCALL;
        *surface = nullptr;
        uint32_t scripted;
        if (Scripted(name, &scripted)) return Refused(scripted, surface);
        auto* made = new RecSurface(width, height, format, usage, D3DPOOL_DEFAULT, multisample);
        // The surface keeps its device alive; the surfaces bound on a device are not counted by
        // it, so no cycle arises.
        made->HoldDevice(this);
        *surface = made;
        return D3D_OK;
    }

    // The high word of the version token, which tells the two kinds apart.
    static constexpr DWORD VertexShaderVersion = 0xFFFE, PixelShaderVersion = 0xFFFF;

    // Shared by both shader kinds. The script decides first: a failure hands out nothing, a
    // success skips the check of the byte code, and with no script the code must carry the
    // expected kind.
    template <class I>
    HRESULT CreateShader(const char* name, DWORD version, const IID& iid, const DWORD* byte_code, I** shader) {
        if (!shader) return D3DERR_INVALIDCALL;
        *shader = nullptr;
        // Stays D3D_OK when nothing is scripted and is then the answer at the end. A scripted
        // success such as 1 is passed on instead.
        uint32_t scripted = D3D_OK;
        bool isScripted = Scripted(name, &scripted);
        if (isScripted && FAILED(static_cast<HRESULT>(scripted))) return Refused(scripted, shader);
        // The high word of the first token is compared: 0xFFFE0200 gives 0xFFFE, a vertex shader.
        // A null pointer is caught before it is read.
        if (!isScripted && (!byte_code || (byte_code[0] >> 16) != version)) return D3DERR_INVALIDCALL;
        *shader = new RecShader<I>(this, iid, byte_code);
        return static_cast<HRESULT>(scripted);
    }

    // Copies count registers from reg on: from into the file, or out of it into to.
    template <size_t N>
    static HRESULT CopyConstants(const char* name, float (&file)[N][4], UINT reg, UINT count, const float* from,
                                 float* to) {
        uint32_t scripted;
        if (Scripted(name, &scripted)) return static_cast<HRESULT>(scripted);
        // The count is compared with what is left after reg, as reg + count could wrap around. In
        // a file of 224 registers, reg 220 with count 4 fits and with count 5 is refused.
        if ((!from && !to) || reg > N || count > N - reg) return D3DERR_INVALIDCALL;
        // One register is four floats, so sizeof file[0] is 16 bytes.
        if (from) std::memcpy(file[reg], from, count * sizeof file[0]);
        if (to) std::memcpy(to, file[reg], count * sizeof file[0]);
        return D3D_OK;
    }

    // Slots of S().bound: textures by stage, then the render targets, then the depth-stencil surface.
    static constexpr DWORD TextureSlot = 0, RenderTargetSlot = 0x1000, DepthStencilSlot = 0x2000;
    // Together with the samplers' upper limit of 260 this keeps the slot ranges apart: textures
    // stay below 0x1000 and render targets take 0x1000 to 0x1003.
    static constexpr DWORD RenderTargetCount = 4;
    // The pixel stages and the displacement map and vertex texture samplers.
    static bool IsSamplerStage(DWORD stage) {
        // Stages 0 to 15, then 256 for the displacement map and 257 to 260 for the vertex
        // textures; the numbers between are refused.
        return stage < 16 || (stage >= D3DDMAPSAMPLER && stage <= D3DVERTEXTEXTURESAMPLER3);
    }

    // Unbinding erases the entry, so a slot in the map always has a non-null object and HandOut
    // can tell an empty slot by its absence.
    void Bind(DWORD slot, void* object) {
        if (object) {
            S().bound[{this, slot}] = object;
        } else {
            S().bound.erase({this, slot});
        }
    }
    // What slot holds, with a reference; empty answers what the runtime answers for nothing there.
    template <class I>
    HRESULT HandOut(const char* name, bool valid, DWORD slot, HRESULT empty, I** out) {
        if (!out) return D3DERR_INVALIDCALL;
        *out = nullptr;
        uint32_t scripted;
        if (Scripted(name, &scripted)) return Refused(scripted, out);
        // Checked after the script, so a scripted result is answered for an invalid index as well.
        if (!valid) return D3DERR_INVALIDCALL;
        // The object was stored as an untyped pointer and is cast back below, so a slot must be
        // read through the interface type it was bound with.
        auto found = S().bound.find({this, slot});
        if (found == S().bound.end()) return empty;
        *out = static_cast<I*>(found->second);
        (*out)->AddRef();
        return D3D_OK;
    }

    // Counted: released by the destructor, so a factory outlives its devices even after the test
    // has let go of it.
    IDirect3D9Ex* factory;
    static constexpr UINT StreamCount = 16;
    // Unlike the bindings in S().bound, these are counted and are released with the device. That
    // works because vertex buffers and declarations hold no device; if they did, a bound one and
    // its device would keep each other alive.
    HeldObject<IDirect3DVertexBuffer9> streams[StreamCount];
    UINT streamOffsets[StreamCount] = {}, streamStrides[StreamCount] = {};
    HeldObject<IDirect3DVertexDeclaration9> declaration;
    // Keyed by sampler and state type.
    std::map<std::pair<DWORD, DWORD>, DWORD> samplerStates;
    D3DVIEWPORT9 viewport = {};
    RECT scissorRect = {};
    // The sizes of these two arrays are the register limits that CopyConstants checks against,
    // taken from the array type as N.
    float vertexConstants[256][4] = {};
    float pixelConstants[224][4] = {};
};

// Every factory slot records; RecFactory below hands out devices on top of that.
class RecFactoryBase : public RecObject<IDirect3D9Ex> {
public:
    D3D9_FACTORY_METHODS(REC_METHOD)
    D3D9EX_FACTORY_METHODS(REC_METHOD)
};

class RecFactory final : public RecFactoryBase {
public:
    HRESULT STDMETHODCALLTYPE CreateDevice(UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow,
                                           DWORD BehaviorFlags, D3DPRESENT_PARAMETERS* pp,
                                           IDirect3DDevice9** ppDevice) override {
        Log(this, "CreateDevice", Adapter, DeviceType, hFocusWindow, BehaviorFlags, pp, ppDevice);
        // Scripted leaves this alone when there is no script, so it is also the normal answer.
        uint32_t scripted = D3D_OK;
        // A scripted success code comes with a device, as the runtime's own do.
        if (Scripted("CreateDevice", &scripted) && FAILED(static_cast<HRESULT>(scripted))) return Refused(scripted, ppDevice);
        // Reached only when a device is to be made. On a scripted failure ppDevice keeps what the
        // caller had in it, unless a refusal value is set.
        if (!ppDevice) return D3DERR_INVALIDCALL;
        *ppDevice = NewDevice();
        return static_cast<HRESULT>(scripted);
    }
    HRESULT STDMETHODCALLTYPE CreateDeviceEx(UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow,
                                             DWORD BehaviorFlags, D3DPRESENT_PARAMETERS* pp,
                                             D3DDISPLAYMODEEX* mode, IDirect3DDevice9Ex** ppDevice) override {
        // The parameters and the mode are logged by address only; the device made below does not
        // depend on them.
        Log(this, "CreateDeviceEx", Adapter, DeviceType, hFocusWindow, BehaviorFlags, pp, mode, ppDevice);
        uint32_t scripted = D3D_OK;
        // A scripted success code comes with a device, as the runtime's own do.
        if (Scripted("CreateDeviceEx", &scripted) && FAILED(static_cast<HRESULT>(scripted))) return Refused(scripted, ppDevice);
        if (!ppDevice) return D3DERR_INVALIDCALL;
        *ppDevice = NewDevice();
        return static_cast<HRESULT>(scripted);
    }

protected:
    bool Answers(REFIID riid) const override {
        return IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, IID_IDirect3D9Ex);
    }

private:
    // The new device takes its own reference on this factory. The pointer returned carries the one
    // reference that goes to the caller; lastDevice is not counted.
    IDirect3DDevice9Ex* NewDevice() {
        auto* device = new RecDevice(this);
        S().lastDevice = device;
        return device;
    }
};

// Reads the function's machine code at its entry, so a test can see what stood there at the time
// of a call.
void CopyOwnBytes(const void* fn, uint8_t bytes[5]) { std::memcpy(bytes, fn, 5); }
}  // namespace

// The caller owns the single reference. Nothing is logged: the call is written down only by the
// entry points below.
IDirect3D9Ex* RecNewFactory() {
    auto* factory = new RecFactory();
    S().lastFactory = factory;
    return factory;
}

// Goes through CreateDeviceEx, so the log gets CreateDeviceEx, AddRef and Release, and a script
// for CreateDeviceEx applies. With a scripted failure the result is null or the refusal value.
IDirect3DDevice9Ex* RecNewDevice() {
    IDirect3D9Ex* factory = RecNewFactory();
    D3DPRESENT_PARAMETERS params = {};
    params.Windowed = TRUE;
    IDirect3DDevice9Ex* device = nullptr;
    factory->CreateDeviceEx(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &params, nullptr, &device);
    // Leaves the device's own reference as the factory's last, so releasing the device frees both.
    // If no device was made, the factory goes here.
    factory->Release();
    return device;
}

// Matches by address. An object made where an earlier one was freed can have the same address, and
// its calls are then counted together with the earlier ones.
int RecCallsOn(const char* name, const void* self) {
    int calls = 0;
    for (const Call& call : S().log) {
        if (call.self == self && call.name == name) ++calls;
    }
    return calls;
}

extern "C" {
// Returns scripts, log and switches to their start. Objects still alive stay registered and
// counted, and the display mode, the last factory and device and the saved bytes also remain.
void Rec_Reset() {
    S().log.clear();
    S().results.clear();
    S().factoryNull = false;
    S().refusalLeaves = nullptr;
    S().plainRecording = false;
    S().hook = nullptr;
    // Marks that no UpdateSurface has been seen; the stored rectangle and point are not cleared
    // and mean nothing until the next one.
    S().updateSurfaceSeen = -1;
    S().rowPadding = 0;
}
int Rec_CallCount() { return static_cast<int>(S().log.size()); }
int Rec_GetCall(int index, char* name, int nameSize, void** self, uint32_t* args, int maxArgs) {
    if (index < 0 || index >= Rec_CallCount()) return -1;
    const Call& call = S().log[index];
    if (name && nameSize > 0) {
        // strncpy does not end a name that it cuts, so the last byte is set by hand: with room for
        // 5, "Release" becomes "Rele".
        std::strncpy(name, call.name.c_str(), nameSize - 1);
        name[nameSize - 1] = '\0';
    }
    if (self) *self = call.self;
    int count = static_cast<int>(call.args.size());
    // Copies no more than fit, but the full count is returned, so a result above maxArgs tells the
    // caller that words were left out.
    for (int i = 0; i < count && i < maxArgs; ++i) args[i] = call.args[i];
    return count;
}
int Rec_FindCall(const char* name, int start) {
    // A negative start means the beginning. Passing the last hit plus one walks through all calls
    // of one name.
    for (int i = start < 0 ? 0 : start; i < Rec_CallCount(); ++i) {
        if (S().log[i].name == name) return i;
    }
    return -1;
}
// The name must be spelled as it is logged, for instance "Direct3DCreate9Ex" for the entry point.
// A failure is given by its bits, such as 0x8876086C for D3DERR_INVALIDCALL.
void Rec_SetResult(const char* method, uint32_t value) { S().results[method] = value; }
void Rec_ClearResult(const char* method) { S().results.erase(method); }
// Changes the size only; the refresh rate and the format keep their starting values, and the mode
// survives Rec_Reset.
void Rec_SetDisplayMode(UINT width, UINT height) {
    S().displayMode.Width = width;
    S().displayMode.Height = height;
}
void Rec_SetCallHook(void (*hook)(const char* name)) { S().hook = hook; }
void Rec_SetPlainRecording(int yes) { S().plainRecording = yes != 0; }
void Rec_SetFactoryNull(int yes) { S().factoryNull = yes != 0; }
void Rec_SetRefusalLeaves(const void* value) { S().refusalLeaves = value; }
IDirect3D9Ex* Rec_LastFactory() { return S().lastFactory; }
// The pointer is valid only as long as the surface lives. The size includes the padding of the
// rows, so a reader must step by the pitch.
const uint8_t* Rec_SurfaceBits(IDirect3DSurface9* surface, int* size) {
    const RecSurface* found = FindSurface(surface);
    if (size) *size = found ? static_cast<int>(found->bits.size()) : 0;
    return found ? found->bits.data() : nullptr;
}
void Rec_SetRowPadding(UINT bytes) { S().rowPadding = bytes; }
// Changes only the descriptions of the levels, not their memory. GetDesc then reports the type,
// and GetRenderTargetData refuses such a level as its source unless the type is
// D3DMULTISAMPLE_NONE.
void Rec_SetLevelMultiSample(IDirect3DTexture9* texture, D3DMULTISAMPLE_TYPE type) {
    if (!S().textures.count(texture)) return;
    for (RecSurface* level : static_cast<RecTexture*>(texture)->levelSurfaces) level->desc.MultiSampleType = type;
}
// Neither logs nor adds a reference, unlike GetSurfaceLevel, so the caller must not release the
// result and may use it only while the texture lives.
IDirect3DSurface9* Rec_TextureLevel(IDirect3DTexture9* texture, UINT level) {
    if (!S().textures.count(texture)) return nullptr;
    auto* found = static_cast<RecTexture*>(texture);
    return level < found->levelSurfaces.size() ? found->levelSurfaces[level] : nullptr;
}
// The return value says which of the two outputs came from the caller: bit 0 for the rectangle,
// bit 1 for the point, -1 for no call at all.
int Rec_LastUpdateSurface(RECT* rect, POINT* point) {
    if (rect) *rect = S().updateRect;
    if (point) *point = S().updatePoint;
    return S().updateSurfaceSeen;
}
IDirect3DDevice9Ex* Rec_LastDevice() { return S().lastDevice; }
int Rec_LiveObjects() { return S().live; }
void Rec_Create9BytesAtCall(uint8_t bytes[5]) { std::memcpy(bytes, S().create9Bytes, 5); }
void Rec_Create9ExBytesAtCall(uint8_t bytes[5]) { std::memcpy(bytes, S().create9ExBytes, 5); }

IDirect3D9* WINAPI RecDirect3DCreate9(UINT sdkVersion) {
    // Done before Log, because the hook that Log calls runs foreign code; the bytes are those
    // found on entry.
    CopyOwnBytes(reinterpret_cast<const void*>(&RecDirect3DCreate9), S().create9Bytes);
    Log(nullptr, "Direct3DCreate9", sdkVersion);
    // The call has been logged already, so a test sees the attempt even when no factory comes
    // back. This entry point reads no scripted result.
    if (S().factoryNull) return nullptr;
    return RecNewFactory();
}

HRESULT WINAPI RecDirect3DCreate9Ex(UINT sdkVersion, IDirect3D9Ex** ppD3D) {
    CopyOwnBytes(reinterpret_cast<const void*>(&RecDirect3DCreate9Ex), S().create9ExBytes);
    Log(nullptr, "Direct3DCreate9Ex", sdkVersion, ppD3D);
    uint32_t scripted = 0;
    // True for any scripted result, success included; FAILED below tells the two apart.
    bool failed = Scripted("Direct3DCreate9Ex", &scripted);
    // The refusal value takes precedence over the factory switch, and no factory is made in this
    // case.
    if (failed && FAILED(static_cast<HRESULT>(scripted)) && S().refusalLeaves) return Refused(scripted, ppD3D);
    if (S().factoryNull) {
        *ppD3D = nullptr;
        // With the switch on and no script, the answer is D3DERR_NOTAVAILABLE, so a null factory
        // does not come with a success unless the test scripts one.
        return failed ? static_cast<HRESULT>(scripted) : D3DERR_NOTAVAILABLE;
    }
    *ppD3D = RecNewFactory();
    // The scripted value is answered beside the new factory, whose reference then belongs to the
    // caller.
    return failed ? static_cast<HRESULT>(scripted) : D3D_OK;
}

// The D3DPERF functions are logged without an object. Those that return something answer 0 unless
// scripted under the full D3DPERF_ name.
int WINAPI RecPerfBeginEvent(D3DCOLOR color, LPCWSTR name) {
    Log(nullptr, "D3DPERF_BeginEvent", color, name);
    return Result<int>("D3DPERF_BeginEvent");
}
int WINAPI RecPerfEndEvent() {
    Log(nullptr, "D3DPERF_EndEvent");
    return Result<int>("D3DPERF_EndEvent");
}
void WINAPI RecPerfSetMarker(D3DCOLOR color, LPCWSTR name) { Log(nullptr, "D3DPERF_SetMarker", color, name); }
void WINAPI RecPerfSetRegion(D3DCOLOR color, LPCWSTR name) { Log(nullptr, "D3DPERF_SetRegion", color, name); }
BOOL WINAPI RecPerfQueryRepeatFrame() {
    Log(nullptr, "D3DPERF_QueryRepeatFrame");
    return Result<BOOL>("D3DPERF_QueryRepeatFrame");
}
void WINAPI RecPerfSetOptions(DWORD options) { Log(nullptr, "D3DPERF_SetOptions", options); }
DWORD WINAPI RecPerfGetStatus() {
    Log(nullptr, "D3DPERF_GetStatus");
    return Result<DWORD>("D3DPERF_GetStatus");
}

// A Recorder without an object logs and answers in one step. A scripted pointer is limited to 32
// bits, as the script holds one word.
void* WINAPI RecShaderValidatorCreate9() { return Recorder<void*>{nullptr, "Direct3DShaderValidatorCreate9"}(); }
void WINAPI RecDebugSetMute() { Recorder<void>{nullptr, "DebugSetMute"}(); }
int WINAPI RecDebugSetLevel() { return Recorder<int>{nullptr, "DebugSetLevel"}(); }
void WINAPI RecPSGPError(void* vertices, UINT errorId, UINT value) {
    Recorder<void>{nullptr, "PSGPError"}(vertices, errorId, value);
}
void WINAPI RecPSGPSampleTexture(void* vertices, UINT stage, float (*coords)[4], UINT count, float (*colors)[4]) {
    Recorder<void>{nullptr, "PSGPSampleTexture"}(vertices, stage, coords, count, colors);
}
int WINAPI RecEnableMaximizedWindowedModeShim(UINT enable) {
    return Recorder<int>{nullptr, "Direct3D9EnableMaximizedWindowedModeShim"}(enable);
}
IDirect3D9* WINAPI RecDirect3DCreate9On12(UINT sdkVersion, void* overrides, UINT overrideCount) {
    Log(nullptr, "Direct3DCreate9On12", sdkVersion, overrides, overrideCount);
    return S().factoryNull ? nullptr : RecNewFactory();
}
HRESULT WINAPI RecDirect3DCreate9On12Ex(UINT sdkVersion, void* overrides, UINT overrideCount, IDirect3D9Ex** ppD3D) {
    Log(nullptr, "Direct3DCreate9On12Ex", sdkVersion, overrides, overrideCount, ppD3D);
    uint32_t scripted = 0;
    bool hasResult = Scripted("Direct3DCreate9On12Ex", &scripted);
    HRESULT hr = hasResult ? static_cast<HRESULT>(scripted) : D3D_OK;
    // A scripted failure returns before ppD3D is written, so the caller's pointer keeps its value,
    // and the refusal value is not used.
    if (FAILED(hr)) return hr;
    *ppD3D = S().factoryNull ? nullptr : RecNewFactory();
    // With the factory switch on and no failing script, the caller gets a success code and a null
    // factory; Direct3DCreate9Ex answers D3DERR_NOTAVAILABLE by default there.
    return hr;
}
}
