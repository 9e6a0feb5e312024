// The span loops built for the baseline instruction set (SSE2 on x86-64): four pixels a group.
#include <cstring>
#include <utility>

#include "host/raster_span.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace host::raster::span {
namespace {
#define SPAN_LANES 4
#include "host/raster_span_loops.h"
#undef SPAN_LANES
}  // namespace

const SpanLoops* Sse2Loops() {
    return Loops();
}

}  // namespace host::raster::span
