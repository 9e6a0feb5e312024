// The PNG encoder of frame dumps and the picture writer.
#pragma once

#include <cstdint>
#include <vector>

namespace host {

// A PNG (8-bit RGB, stored deflate blocks) of width x height pixels given as RGB bytes, row by
// row from the top; rgb holds width x height x 3 bytes.
std::vector<uint8_t> EncodePng(const std::vector<uint8_t>& rgb, uint32_t width, uint32_t height);

}  // namespace host
