#pragma once
#include <cstdint>
#include <cstring>

// The 32 bits of a value as the stand-ins log it and the tests expect it: integers and enums
// as they are, pointers by their address, floats by their bit pattern.
template <class T>
uint32_t Word32(const T& value) {
    static_assert(sizeof(T) <= 4, "every Direct3D 9 and driver argument fits 32 bits");
    uint32_t word = 0;
    std::memcpy(&word, &value, sizeof value);
    return word;
}
