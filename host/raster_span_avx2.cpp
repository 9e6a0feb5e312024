// The span loops built for AVX2 (compiled with it, chosen at run time): eight pixels a group.
#include <cstring>
#include <utility>

#include "host/raster_span.h"

#if defined(__AVX2__)
#include <immintrin.h>

namespace host::raster::span {
namespace {
#define SPAN_LANES 8
#include "host/raster_span_loops.h"
#undef SPAN_LANES
}  // namespace

const SpanLoops* Avx2Loops() {
    return Loops();
}

}  // namespace host::raster::span
#else
namespace host::raster::span {
const SpanLoops* Avx2Loops() {
    return nullptr;
}
}  // namespace host::raster::span
#endif
