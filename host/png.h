// PNG files of 8-bit RGB pixels, written with libpng at a fast compression level: the frame
// dumps, and the pictures the data builder draws for people to look at.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

// A PNG (8-bit RGB, no interlace) of width x height pixels given as RGB bytes, row by row from
// the top; rgb holds width x height x 3 bytes. Empty when the sizes do not agree.
std::vector<uint8_t> EncodePng(const std::vector<uint8_t>& rgb, uint32_t width, uint32_t height);

// The same PNG written to a file; false when the sizes do not agree or the file cannot be
// written.
bool WritePngFile(const std::string& path, const uint8_t* rgb, uint32_t width, uint32_t height);

}  // namespace host
