#pragma once
// What the texture tests share: the texture globals put back to their start, the tests' own
// CRC-32, and filling a locked image with bytes the test knows.
#include <d3d9.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "allocation_counter.h"
#include "rec_d3d9.h"
#include "render/sampler_captures.h"
#include "render/texture_identification.h"
#include "settings/general.h"

inline void ResetTextureGlobals() {
    for (int i = 0; i < StageTextureCount; ++i) {
        WrappedStageTextures[i] = nullptr;
        UnwrappedStageTextures[i] = nullptr;
    }
    PendingCrcTexture = nullptr;
    Sampler1Texture = Sampler2Texture = Sampler3Texture = nullptr;
    bCalcTexCRCatStart = false;
    CalcTexCRCatUpdate = false;
    ResetCRCatReload = false;
}

// The standard reflected CRC-32, one bit at a time, with no table.
inline uint32_t ReferenceCrc32(const uint8_t* bytes, size_t count) {
    uint32_t reg = 0xFFFFFFFFu;
    for (size_t i = 0; i < count; ++i) {
        reg ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit) reg = (reg & 1) ? (reg >> 1) ^ 0xEDB88320u : reg >> 1;
    }
    return ~reg;
}

// Writes rows x pitch bytes of a pattern (different for each seed, no byte run of one value)
// into a locked image and returns a copy of what it wrote.
inline std::vector<uint8_t> FillLocked(const D3DLOCKED_RECT& locked, size_t rows, uint32_t seed) {
    std::vector<uint8_t> written(rows * static_cast<size_t>(locked.Pitch));
    uint32_t state = seed * 2654435761u + 1;
    for (uint8_t& b : written) {
        state = state * 1103515245u + 12345u;
        b = static_cast<uint8_t>(state >> 16);
    }
    std::memcpy(locked.pBits, written.data(), written.size());
    return written;
}

// Fills level 0 of texture (rows: its height, or its rows of 4x4 blocks) through a lock of the
// real texture and returns what was written; empty when the lock failed.
inline std::vector<uint8_t> FillLevel0(IDirect3DTexture9* texture, size_t rows, uint32_t seed) {
    D3DLOCKED_RECT locked = {};
    if (FAILED(texture->LockRect(0, &locked, nullptr, 0))) return {};
    std::vector<uint8_t> written = FillLocked(locked, rows, seed);
    texture->UnlockRect(0);
    return written;
}

// The CRC the identification must find for an image the test wrote: over its first count bytes.
inline uint32_t ExpectedCrc(const std::vector<uint8_t>& written, size_t count) {
    return ReferenceCrc32(written.data(), count < written.size() ? count : written.size());
}

// create() makes a texture through a device wrapper and returns what the game received, which
// is a wrapper whose allocation is the creation's last. With that allocation failing, the game
// must receive the stand-in's own texture. (Only the unit test program counts allocations.)
template <class Create>
void ExpectTheRealTextureWithoutMemoryForAWrapper(Create&& create) {
    IDirect3DTexture9* texture = nullptr;
    auto run = [&] {
        Rec_Reset();  // the same log growth in both runs
        texture = create();
    };
    const long allocations = CountAllocations(run);
    ASSERT_NE(AsTextureWrapper(texture), nullptr);
    texture->Release();

    texture = nullptr;
    EXPECT_TRUE(RunWithAllocationFailing(allocations - 1, run))
        << "the last allocation is the wrapper's, and none of the stand-in's failed";
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(AsTextureWrapper(texture), nullptr);
    EXPECT_NE(Rec_TextureLevel(texture, 0), nullptr) << "the stand-in's own texture";
    texture->Release();
}
