#pragma once
// Calls one interface method with distinctive arguments and checks that the recording
// stand-in saw the same method, on the expected object, with the same argument words, and
// that the scripted result came back unchanged. Driven by the X-macro method tables.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

#include "rec_d3d9.h"
#include "word32.h"

namespace slot {
template <class T>
T MakeArg(uint32_t word) {
    if constexpr (std::is_pointer_v<T>) {
        return reinterpret_cast<T>(static_cast<uintptr_t>(word));
    } else {
        return static_cast<T>(word);
    }
}

template <class C, class R, class... A, size_t... I>
R Invoke(C* object, R (STDMETHODCALLTYPE C::*method)(A...), uint32_t seed, std::index_sequence<I...>) {
    return (object->*method)(MakeArg<A>(seed + static_cast<uint32_t>(I))...);
}

template <class... A, size_t... I>
std::vector<uint32_t> ExpectedWords(uint32_t seed, std::index_sequence<I...>) {
    return {Word32(MakeArg<A>(seed + static_cast<uint32_t>(I)))...};
}

// Calls the method through object with argument i = seed + i and the stand-in's result
// scripted to 0x7000 + seed, then checks the last logged call against it.
template <class C, class R, class... A>
void Check(C* object, R (STDMETHODCALLTYPE C::*method)(A...), const char* name, uint32_t seed,
           void* expectedSelf) {
    const uint32_t scripted = 0x7000 + seed;
    Rec_SetResult(name, scripted);
    int before = Rec_CallCount();
    if constexpr (std::is_void_v<R>) {
        Invoke(object, method, seed, std::index_sequence_for<A...>{});
    } else {
        R result = Invoke(object, method, seed, std::index_sequence_for<A...>{});
        EXPECT_EQ(Word32(result), scripted) << name << ": result changed on the way back";
    }
    Rec_ClearResult(name);

    ASSERT_EQ(Rec_CallCount(), before + 1) << name << ": expected exactly one call to reach the stand-in";
    char logged[64];
    void* self = nullptr;
    uint32_t args[16] = {};
    int count = Rec_GetCall(before, logged, sizeof logged, &self, args, 16);
    EXPECT_STREQ(logged, name) << "wrong slot";
    EXPECT_EQ(self, expectedSelf) << name;
    std::vector<uint32_t> expected = ExpectedWords<A...>(seed, std::index_sequence_for<A...>{});
    ASSERT_EQ(count, static_cast<int>(expected.size())) << name;
    for (int i = 0; i < count; ++i) EXPECT_EQ(args[i], expected[i]) << name << " argument " << i;
}
}  // namespace slot
