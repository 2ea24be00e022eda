// Integer minimum and maximum of the extended controls.
#pragma once

#include <cstdint>

inline int32_t LargerInt(int32_t A, int32_t B) { return A > B ? A : B; }
inline int32_t SmallerInt(int32_t A, int32_t B) { return A < B ? A : B; }
