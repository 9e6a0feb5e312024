// The values of the card's compare, blend and cull render states. The rasterizer takes them as
// they are, so the card and the rasterizer share this one set.
#pragma once

#include <cstdint>

namespace host {

// Compare functions (the z test and the alpha test).
enum : uint32_t {
    CMP_NEVER = 1,
    CMP_LESS,
    CMP_EQUAL,
    CMP_LESSEQUAL,
    CMP_GREATER,
    CMP_NOTEQUAL,
    CMP_GREATEREQUAL,
    CMP_ALWAYS,
};
// Blend factors; the rasterizer counts any other factor as BLEND_ONE.
enum : uint32_t { BLEND_ZERO = 1, BLEND_ONE = 2, BLEND_SRCALPHA = 5, BLEND_INVSRCALPHA = 6 };
// Cull modes: which winding on the screen is dropped.
enum : uint32_t { CULL_NONE = 1, CULL_CW = 2, CULL_CCW = 3 };

}  // namespace host
