// A fixture for tests that draw through the back end: the device up on the default card with the
// start-up projection, and what each page's execute buffer holds so far.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "host/display.h"

namespace testing_support {

// The vertices of a page's batch, in append order.
std::vector<host::TLVertex> PageVertices(uint32_t page);
// The triangle records of a page's batch.
std::vector<host::TriangleRecord> PageTriangles(uint32_t page);
// Each triangle of a page's batch as its three vertices.
std::vector<std::array<host::TLVertex, 3>> PageTriangleCorners(uint32_t page);

class DeviceTest : public ::testing::Test {
protected:
    // The display reset, the engine's projection installed as the program does, the projection
    // of program start-up (641 x 481, far 20000, distance 320, near 50) as the device re-fits it
    // to the 640 x 480 display, the device up and texture page 0 current.
    void SetUp() override;
    // The device closed and the back end's switches, the light table, the page and the
    // projection hooks back to their start values.
    void TearDown() override;
};

}  // namespace testing_support
