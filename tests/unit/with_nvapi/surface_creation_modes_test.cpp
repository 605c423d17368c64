// The five creation slots under the surface creation mode rules, as the runtime and driver
// stand-ins see them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/device_resources.h"
#include "core/surface_creation.h"
#include "device_fixture.h"
#include "nvapi_standin.h"
#include "rec_d3d9.h"
#include "render/texture_identification.h"
#include "stereo/surface_creation_mode.h"
#include "texture_fixture.h"

namespace {
// Both stand-ins' calls in one order: creations by name, driver mode changes as "mode N".
std::vector<std::string> order;
// The prefix test keeps calls other than creations out of the order. Searching backwards from
// position 0 can only match at the start of the name, so a name with "Create" further in is not
// taken.
void NoteD3D(const char* name) {
    if (std::string(name).rfind("Create", 0) == 0) order.push_back(name);
}
// The hook is given only the call's name, so a bare "nv" is stored as a placeholder. Sequence
// later puts the mode from the driver log in its place.
void NoteNv(const char* name) {
    if (std::string(name) == "NvAPI_Stereo_SetSurfaceCreationMode") order.push_back("nv");
}

// The modes of the driver's SetSurfaceCreationMode calls, in order.
std::vector<uint32_t> ModesSent() {
    std::vector<uint32_t> modes;
    const char* name = "NvAPI_Stereo_SetSurfaceCreationMode";
    // Each search resumes one past the last hit, so a call is taken once and in logged order; -1
    // ends the loop.
    for (int i = Nv_FindCall(name, 0); i != -1; i = Nv_FindCall(name, i + 1)) {
        // The driver function takes the stereo handle first and the mode second, hence args[1]
        // below.
        uint32_t args[2] = {};
        Nv_GetCall(i, nullptr, 0, args, 2);
        modes.push_back(args[1]);
    }
    return modes;
}

// The call order with each driver call shown with its mode.
std::vector<std::string> Sequence() {
    // The nth "nv" in order is paired with the nth logged mode. This holds only while order and
    // the driver log are emptied together, as SetUp and Restart do; an "nv" with no logged call
    // left shows as "mode ?" and fails the comparison.
    std::vector<uint32_t> modes = ModesSent();
    std::vector<std::string> sequence;
    size_t next = 0;
    for (const std::string& call : order) {
        if (call != "nv") {
            sequence.push_back(call);
        } else {
            sequence.push_back("mode " + (next < modes.size() ? std::to_string(modes[next++]) : std::string("?")));
        }
    }
    return sequence;
}

// A creation slot of either device wrapper, with the name of the real call it makes.
struct Slot {
    const char* name;
    bool ruled;  // the rules choose its mode
    // The typed out pointer is passed as IUnknown** so that surfaces and textures fit one
    // signature. A null made is passed straight on, which the last test relies on.
    std::function<HRESULT(UINT width, UINT height, IUnknown** made)> create;
};

class SurfaceCreation : public DeviceTest {
protected:
    void SetUp() override {
        Nv_Reset();
        ASSERT_EQ(NvAPI_Initialize(), NvStatusOk);
        DeviceTest::SetUp();
        ResetTextureGlobals();
        ResetSurfaceGlobals();
        // The saved_ vectors start empty in each test's new fixture object, so one swap both saves
        // the global list and empties it.
        saved_[0].swap(SurfaceCreationModeList);
        saved_[1].swap(RtCreationModeList);
        saved_[2].swap(DepthStencilSurfaceModeList);
        // Drops the driver calls logged while the device was being set up. The hooks go in only
        // after this, so set-up creations never reach order.
        Nv_Reset();
        order.clear();
        Rec_SetCallHook(NoteD3D);
        Nv_SetCallHook(NoteNv);
    }
    void TearDown() override {
        // The hooks come off first so that nothing done during tear-down is noted, and the W
        // texture is released while the device it was made on still exists.
        Rec_SetCallHook(nullptr);
        Nv_SetCallHook(nullptr);
        ChangeOwnResources(ReleaseWTexture);
        SurfaceCreationModeList.swap(saved_[0]);
        RtCreationModeList.swap(saved_[1]);
        DepthStencilSurfaceModeList.swap(saved_[2]);
        ResetSurfaceGlobals();
        ResetTextureGlobals();
        DeviceTest::TearDown();
        Nv_Reset();
    }
    static void ResetSurfaceGlobals() {
        DefSurfaceCreationMode = DefRtCreationMode = DefDepthStencilSurfaceMode = DefSquareSurfaceMode = 0;
        LastSurfaceCreationMode = 0;
        MakeWTexture = false;
        DepthGetDepthResFrom = 0;
        DepthForceWidth = DepthForceHeight = 0;
        DepthWFormat = 114;
        ScreenWidth = ScreenHeight = 0;
    }
    void Restart() {
        Rec_Reset();
        Rec_SetCallHook(NoteD3D);
        Nv_Reset();
        Nv_SetCallHook(NoteNv);
        order.clear();
    }

    // Every slot that creates a render target or a depth-stencil surface, on both wrappers.
    std::vector<Slot> SurfaceSlots() {
        // Each helper returns a closure holding its own copy of the device pointer, so one body
        // serves both wrappers and the slot stays usable after this function returns.
        auto target = [](IDirect3DDevice9* on) {
            return [on](UINT w, UINT h, IUnknown** made) {
                return on->CreateRenderTarget(w, h, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE,
                                              reinterpret_cast<IDirect3DSurface9**>(made), nullptr);
            };
        };
        auto depth = [](IDirect3DDevice9* on) {
            return [on](UINT w, UINT h, IUnknown** made) {
                return on->CreateDepthStencilSurface(w, h, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, 0, TRUE,
                                                     reinterpret_cast<IDirect3DSurface9**>(made), nullptr);
            };
        };
        IDirect3DDevice9Ex* ex = deviceEx;
        // Tests pick entries by index, so the order matters: 0 and 1 are render targets on device
        // and deviceEx, 3 and 4 depth-stencil surfaces on device and deviceEx, 2 and 5 the Ex
        // calls. Insert new slots at the end.
        return {
            {"CreateRenderTarget", true, target(device)},
            {"CreateRenderTarget", true, target(deviceEx)},
            {"CreateRenderTargetEx", true,
             [ex](UINT w, UINT h, IUnknown** made) {
                 return ex->CreateRenderTargetEx(w, h, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE,
                                                 reinterpret_cast<IDirect3DSurface9**>(made), nullptr, ExUsage);
             }},
            {"CreateDepthStencilSurface", true, depth(device)},
            {"CreateDepthStencilSurface", true, depth(deviceEx)},
            {"CreateDepthStencilSurfaceEx", true,
             [ex](UINT w, UINT h, IUnknown** made) {
                 return ex->CreateDepthStencilSurfaceEx(w, h, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, 0, TRUE,
                                                        reinterpret_cast<IDirect3DSurface9**>(made), nullptr,
                                                        ExUsage);
             }},
        };
    }
    // The texture slot with a usage, on both wrappers.
    std::vector<Slot> TextureSlots(DWORD usage) {
        std::vector<Slot> slots;
        for (IDirect3DDevice9* on : {device, static_cast<IDirect3DDevice9*>(deviceEx)}) {
            // The usage must equal one of the two flags exactly. A render target usage combined
            // with automatic mipmaps is not ruled, as the wrapper test below shows.
            bool ruled = usage == D3DUSAGE_RENDERTARGET || usage == D3DUSAGE_DEPTHSTENCIL;
            slots.push_back({"CreateTexture", ruled, [on, usage](UINT w, UINT h, IUnknown** made) {
                                 return on->CreateTexture(w, h, 1, usage, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                                          reinterpret_cast<IDirect3DTexture9**>(made), nullptr);
                             }});
        }
        return slots;
    }
    std::vector<Slot> AllSlots() {
        std::vector<Slot> slots = SurfaceSlots();
        // Gives twelve slots: six surface slots and two texture slots for each of three usages.
        // Only the two with usage 0 are not ruled.
        for (DWORD usage : {DWORD(0), DWORD(D3DUSAGE_RENDERTARGET), DWORD(D3DUSAGE_DEPTHSTENCIL)}) {
            for (Slot& slot : TextureSlots(usage)) slots.push_back(slot);
        }
        return slots;
    }

    // Creates through slot and releases what it made; the size of the real call.
    std::vector<uint32_t> CreateThrough(const Slot& slot, UINT w, UINT h, HRESULT expected = D3D_OK) {
        // Remembering the log position limits the search to calls made by this creation, so
        // callers need no Restart in between. If the real call was never made, the empty result
        // differs from any expected size.
        int start = Rec_CallCount();
        IUnknown* made = nullptr;
        EXPECT_EQ(slot.create(w, h, &made), expected) << slot.name;
        if (made) made->Release();
        std::vector<LoggedCall> calls = CallsNamed(slot.name, start);
        if (calls.empty()) return {};
        return {calls[0].args[0], calls[0].args[1]};
    }

    static constexpr DWORD ExUsage = 0x8000;  // passed on untouched

private:
    std::vector<SurfaceModeRule> saved_[3];
};

// The other fields keep their defaults, and such a rule matches creations of every size used in
// these tests.
SurfaceModeRule Rule(int32_t mode) {
    SurfaceModeRule rule;
    rule.DefMode = mode;
    return rule;
}

TEST_F(SurfaceCreation, EverySurfaceSlotCreatesInTheRulesModeAndGivesTheRealSurface) {
    SurfaceModeRule forcing = Rule(1);
    forcing.ForceWidth = 1024;
    forcing.ForceHeight = 768;
    RtCreationModeList = {forcing};
    DepthStencilSurfaceModeList = {forcing};
    for (const Slot& slot : SurfaceSlots()) {
        SCOPED_TRACE(slot.name);
        Restart();
        IUnknown* made = nullptr;
        EXPECT_EQ(slot.create(640, 480, &made), D3D_OK);
        EXPECT_EQ(Sequence(), (std::vector<std::string>{"mode 1", slot.name, "mode 0"}));
        std::vector<LoggedCall> calls = CallsNamed(slot.name);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].args[0], 1024u);
        EXPECT_EQ(calls[0].args[1], 768u);
        // Only the Ex calls log nine arguments, the last being the usage; the plain ones log
        // eight.
        if (calls[0].args.size() == 9) {
            EXPECT_EQ(calls[0].args[8], ExUsage);
        }
        ASSERT_NE(made, nullptr);
        int size = 0;
        EXPECT_NE(Rec_SurfaceBits(static_cast<IDirect3DSurface9*>(made), &size), nullptr) << "the real surface";
        made->Release();
    }
    // Three slots feed each list: the plain call on two wrappers and the Ex call. Restart does not
    // clear the counts, so they reach 3 by the end of the loop.
    EXPECT_EQ(RtCreationModeList[0].MatchCount, 3);
    EXPECT_EQ(DepthStencilSurfaceModeList[0].MatchCount, 3);
    EXPECT_EQ(LastSurfaceCreationMode, 0);
}

TEST_F(SurfaceCreation, NoDriverCallWhenNoModeChanges) {
    SurfaceCreationModeList = {Rule(0)};
    RtCreationModeList = {Rule(0)};
    DepthStencilSurfaceModeList = {Rule(0)};
    // Rule, default and last mode are all 0 here, so all twelve creations should find the driver
    // already in the right mode.
    for (const Slot& slot : AllSlots()) CreateThrough(slot, 256, 256);
    EXPECT_EQ(Nv_FindCall("NvAPI_Stereo_SetSurfaceCreationMode", 0), -1);
    EXPECT_EQ(RtCreationModeList[0].MatchCount, 3);
    // Six texture slots ran, but the two with usage 0 do not count as matches, which leaves 4.
    EXPECT_EQ(SurfaceCreationModeList[0].MatchCount, 4);  // usage 1 and 2 on both wrappers
}

// A Reset leaves the driver automatic (LastSurfaceCreationMode 0) whatever the defaults say.
TEST_F(SurfaceCreation, TheFirstRuleDrivenCreationAfterAResetSetsTheDefaultMode) {
    DefSurfaceCreationMode = 1;
    DefRtCreationMode = 1;
    DefDepthStencilSurfaceMode = 2;
    CreateThrough(TextureSlots(0)[0], 64, 32);  // created in automatic mode: no driver call
    CreateThrough(SurfaceSlots()[0], 64, 32);
    CreateThrough(SurfaceSlots()[0], 64, 32);
    CreateThrough(SurfaceSlots()[3], 64, 32);
    CreateThrough(TextureSlots(0)[0], 64, 32);  // created in DefSurfaceCreationMode
    // The first render target moves the driver from 0 to 1 and the second finds it there. The
    // depth-stencil surface needs 2, and the mode then goes back to DefSurfaceCreationMode, 1,
    // ahead of the last texture.
    EXPECT_EQ(Sequence(), (std::vector<std::string>{"CreateTexture", "mode 1", "CreateRenderTarget",
                                                    "CreateRenderTarget", "mode 2", "CreateDepthStencilSurface",
                                                    "mode 1", "CreateTexture"}));
    EXPECT_EQ(LastSurfaceCreationMode, 1);
}

TEST_F(SurfaceCreation, SurfacesOfTheGamesSizeGetTheForcedResolution) {
    struct Case { uint32_t gameW, gameH; int32_t forceW, forceH; UINT w, h; uint32_t realW, realH; };
    // Both dimensions must equal the game's: 800x600 becomes 1280x720, while 800x601 stays. In the
    // last row 0x0 equals the unset game size and must still not be replaced.
    const Case cases[] = {
        {800, 600, 1280, 720, 800, 600, 1280, 720},
        {800, 600, 1280, 720, 800, 601, 800, 601},
        {800, 600, 1280, 0, 800, 600, 800, 600},  // only both forced sizes count
        {0, 0, 1280, 720, 0, 0, 0, 0},            // the game's size not known
    };
    for (const Case& c : cases) {
        GameWidth = c.gameW;
        GameHeight = c.gameH;
        ForceWidth = c.forceW;
        ForceHeight = c.forceH;
        for (const Slot& slot : AllSlots()) {
            EXPECT_EQ(CreateThrough(slot, c.w, c.h), (std::vector<uint32_t>{c.realW, c.realH}))
                << slot.name << " " << c.w << "x" << c.h << " forced " << c.forceW << "x" << c.forceH;
        }
    }
    // The rules see the forced size.
    GameWidth = 800;
    GameHeight = 600;
    ForceWidth = 1280;
    ForceHeight = 720;
    SurfaceModeRule forced = Rule(2);
    // The request is 800 wide, so this rule can match only if the size was replaced before the
    // rules were consulted. Mode 2 followed by 0 proves that order.
    forced.Width = 1280;
    RtCreationModeList = {forced};
    Restart();
    CreateThrough(SurfaceSlots()[0], 800, 600);
    EXPECT_EQ(ModesSent(), (std::vector<uint32_t>{2, 0}));
}

TEST_F(SurfaceCreation, TheWTextureFollowsLargeRenderTargetsOrDepthStencilSurfaces) {
    struct Case {
        int32_t from;
        bool target;  // a render target, else a depth-stencil surface
        UINT w, h;
        int32_t forceW, forceH;
        uint32_t wW, wH;  // the W texture's size; 0 for none
    };
    // With from 1 render targets count, with 2 depth-stencil surfaces, with 0 neither. Width must
    // exceed 800 and height 600, both strictly: 801x601 qualifies, 1920x600 and 800x1080 do not. A
    // forced size replaces the surface's only when both parts are set, so 640x0 still gives
    // 1280x720.
    const Case cases[] = {
        {1, true, 1280, 720, 0, 0, 1280, 720},
        {1, true, 801, 601, 0, 0, 801, 601},
        {1, true, 800, 600, 0, 0, 0, 0},
        {1, true, 1920, 600, 0, 0, 0, 0},
        {1, true, 800, 1080, 0, 0, 0, 0},
        {1, false, 1280, 720, 0, 0, 0, 0},
        {1, true, 1280, 720, 640, 480, 640, 480},
        {1, true, 1280, 720, 640, 0, 1280, 720},
        {2, false, 1280, 720, 0, 0, 1280, 720},
        {2, true, 1280, 720, 0, 0, 0, 0},
        {0, true, 1280, 720, 0, 0, 0, 0},
    };
    MakeWTexture = true;
    DepthWFormat = D3DFMT_R16F;
    // Mode 1 differs from the default 0, so each creation is bracketed by two driver calls and the
    // sequence shows on which side of the set-back the W texture is made.
    RtCreationModeList = {Rule(1)};
    DepthStencilSurfaceModeList = {Rule(1)};
    const Slot targetSlot = SurfaceSlots()[1];  // on the device the resources live on
    const Slot depthSlot = SurfaceSlots()[4];
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << (c.target ? " target " : " depth ") << c.w << "x" << c.h);
        // Without this the previous case's texture would still be in WTexture and the null check
        // for cases that make none would fail.
        ChangeOwnResources(ReleaseWTexture);
        WTextureWidth = WTextureHeight = 0;
        DepthGetDepthResFrom = c.from;
        DepthForceWidth = c.forceW;
        DepthForceHeight = c.forceH;
        Restart();
        const Slot& slot = c.target ? targetSlot : depthSlot;
        CreateThrough(slot, c.w, c.h);
        std::vector<LoggedCall> textures = CallsNamed("CreateTexture");
        if (c.wW == 0) {
            EXPECT_TRUE(textures.empty());
            EXPECT_EQ(WTexture, nullptr);
            EXPECT_EQ(Sequence(), (std::vector<std::string>{"mode 1", slot.name, "mode 0"}));
            continue;
        }
        ASSERT_EQ(textures.size(), 1u);
        EXPECT_EQ(textures[0].self, realDeviceEx);
        // Argument 6 is the address of the out pointer, which can't be known beforehand, so it is
        // copied from the call itself. The closing 0 is the absent shared handle.
        const std::vector<uint32_t> expected = {c.wW, c.wH, 1, static_cast<uint32_t>(D3DUSAGE_RENDERTARGET),
                                                static_cast<uint32_t>(D3DFMT_R16F),
                                                static_cast<uint32_t>(D3DPOOL_DEFAULT), textures[0].args[6], 0};
        EXPECT_EQ(textures[0].args, expected);
        EXPECT_EQ(WTextureWidth, c.wW);
        EXPECT_EQ(WTextureHeight, c.wH);
        ASSERT_NE(WTexture, nullptr);
        EXPECT_EQ(WSurface, Rec_TextureLevel(WTexture, 0));
        // A render target's W texture is made in the render target's mode, a depth-stencil
        // surface's in the default mode.
        const std::vector<std::string> targetOrder = {"mode 1", slot.name, "CreateTexture", "mode 0"};
        const std::vector<std::string> depthOrder = {"mode 1", slot.name, "mode 0", "CreateTexture"};
        EXPECT_EQ(Sequence(), c.target ? targetOrder : depthOrder);
    }
}

TEST_F(SurfaceCreation, EachQualifyingCreationReplacesTheWTextureWhateverTheRealCallGave) {
    MakeWTexture = true;
    DepthGetDepthResFrom = 1;
    const Slot slot = SurfaceSlots()[1];
    CreateThrough(slot, 1280, 720);
    IDirect3DTexture9* first = WTexture;
    ASSERT_NE(first, nullptr);
    // The extra reference keeps the first texture alive after it is replaced. If the final Release
    // returns 0, this was the last reference and the global's own was given up.
    first->AddRef();
    // Only the render target creation is made to fail. CreateTexture still succeeds, so the W
    // texture is replaced at 1920x1080 although the game gets an error.
    Rec_SetResult("CreateRenderTarget", static_cast<uint32_t>(D3DERR_OUTOFVIDEOMEMORY));
    CreateThrough(slot, 1920, 1080, D3DERR_OUTOFVIDEOMEMORY);
    Rec_ClearResult("CreateRenderTarget");
    EXPECT_EQ(first->Release(), 0u) << "the first W texture was let go";
    EXPECT_NE(WTexture, nullptr);
    EXPECT_EQ(WTextureWidth, 1920u);
}

TEST_F(SurfaceCreation, RenderTargetTexturesGetAWrapperOnlyWhenTheRulesSaySo) {
    // With this on, an ordinary new texture becomes PendingCrcTexture, which lets the test tell it
    // from the one wrapped because of a disabled rule.
    bCalcTexCRCatStart = true;
    SurfaceModeRule disabled = Rule(1);
    disabled.IsDisabled = true;
    disabled.ForceWidth = disabled.ForceHeight = 128;
    SurfaceCreationModeList = {disabled};
    auto create = [&](DWORD usage) {
        IDirect3DTexture9* texture = nullptr;
        EXPECT_EQ(deviceEx->CreateTexture(64, 32, 1, usage, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture, nullptr),
                  D3D_OK);
        return texture;
    };

    // Render target with mipmaps made for it: an ordinary texture, no rule, no driver call.
    IDirect3DTexture9* mipmapped = create(D3DUSAGE_RENDERTARGET | D3DUSAGE_AUTOGENMIPMAP);
    EXPECT_NE(AsTextureWrapper(mipmapped), nullptr);
    EXPECT_EQ(PendingCrcTexture, AsTextureWrapper(mipmapped));
    EXPECT_EQ(SurfaceCreationModeList[0].MatchCount, 0);
    EXPECT_TRUE(ModesSent().empty());

    // The applying rule is disabled: wrapped at the size it forced, and never pending.
    IDirect3DTexture9* ruled = create(D3DUSAGE_RENDERTARGET);
    F_IDirect3DTexture9* wrapper = AsTextureWrapper(ruled);
    ASSERT_NE(wrapper, nullptr);
    // The request was 64x32, so 128 shows that the wrapper records the size the rule forced.
    EXPECT_EQ(wrapper->Width, 128u);
    EXPECT_EQ(wrapper->Height, 128u);
    EXPECT_EQ(wrapper->Crc, 0u);
    EXPECT_EQ(wrapper->Device, static_cast<IDirect3DDevice9*>(realDeviceEx));
    EXPECT_EQ(PendingCrcTexture, AsTextureWrapper(mipmapped));
    EXPECT_EQ(ModesSent(), (std::vector<uint32_t>{1, 0}));

    // A later rule that matches without applying takes the wrapper away.
    SurfaceModeRule later = Rule(2);
    // The index list keeps this rule from applying to the creation below, yet it still matches.
    // The earlier disabled rule therefore no longer decides whether a wrapper is made.
    later.IndexList = {5};
    SurfaceCreationModeList.push_back(later);
    IDirect3DTexture9* unwrapped = create(D3DUSAGE_DEPTHSTENCIL);
    EXPECT_EQ(AsTextureWrapper(unwrapped), nullptr);
    EXPECT_NE(Rec_TextureLevel(unwrapped, 0), nullptr) << "the real texture";

    for (IDirect3DTexture9* texture : {mipmapped, ruled, unwrapped}) texture->Release();
}

TEST_F(SurfaceCreation, NothingMissingOrFailedIsWrappedOrTouched) {
    SurfaceModeRule disabled = Rule(1);
    disabled.IsDisabled = true;
    SurfaceCreationModeList = {disabled};
    RtCreationModeList = {Rule(1)};
    DepthStencilSurfaceModeList = {Rule(1)};
    // No out pointer: the runtime's answer, the mode set back all the same.
    for (const Slot& slot : AllSlots()) {
        Restart();
        EXPECT_EQ(slot.create(64, 32, nullptr), D3DERR_INVALIDCALL) << slot.name;
        // Ruled slots must send the rule's mode and then the default 0 even though the creation
        // fails; usage 0 textures send nothing.
        const std::vector<uint32_t> modes = slot.ruled ? std::vector<uint32_t>{1, 0} : std::vector<uint32_t>();
        EXPECT_EQ(ModesSent(), modes) << slot.name;
    }
    // A failure, and a success that hands out nothing.
    for (uint32_t result : {static_cast<uint32_t>(D3DERR_OUTOFVIDEOMEMORY), static_cast<uint32_t>(D3D_OK)}) {
        Rec_SetResult("CreateTexture", result);
        // Usage 0 takes the ordinary wrapping path and the render target usage the disabled rule's
        // path. In both, texture must stay null rather than receive a wrapper around nothing.
        for (DWORD usage : {DWORD(0), DWORD(D3DUSAGE_RENDERTARGET)}) {
            IDirect3DTexture9* texture = nullptr;
            EXPECT_EQ(device->CreateTexture(8, 8, 1, usage, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture, nullptr),
                      static_cast<HRESULT>(result));
            EXPECT_EQ(texture, nullptr);
        }
    }
    Rec_ClearResult("CreateTexture");
}
}  // namespace
