// The 3-D device as the control loop sees it: start-up and shut-down, the background colour and
// texture filter, the flush of all execute buffers and the 2-D viewport.
#pragma once

#include "platform/execute_buffer.h"
#include "platform/graphics_device.h"
#include "platform/triangle_emit.h"
