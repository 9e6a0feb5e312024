// PNG files through libpng: one writer for memory and for files, at a fast compression level.
#include "host/png.h"

#include <png.h>

#include <cstdio>

namespace host {
namespace {

// zlib's fastest level and no row filter: for the game's frames, with their long runs of one
// colour, filtering costs time and gains nothing (a world frame comes to under a tenth of its
// raw size either way).
constexpr int COMPRESSION_LEVEL = 1;
constexpr int ROW_FILTERS = PNG_FILTER_NONE;

// Where the encoded bytes go: a byte vector or an open file.
struct Sink {
    std::vector<uint8_t>* bytes = nullptr;
    FILE* file = nullptr;
    bool failed = false;
};

void WriteBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* sink = static_cast<Sink*>(png_get_io_ptr(png));
    if (sink->bytes != nullptr) {
        sink->bytes->insert(sink->bytes->end(), data, data + length);
    } else if (std::fwrite(data, 1, length, sink->file) != length) {
        sink->failed = true;
    }
}

void FlushBytes(png_structp png) {
    auto* sink = static_cast<Sink*>(png_get_io_ptr(png));
    if (sink->file != nullptr && std::fflush(sink->file) != 0) sink->failed = true;
}

// libpng reports its errors by long jump: the jump lands in Encode, whose frame holds no object
// with a destructor, and libpng's own structures are freed after it.
void Encode(png_structp png, png_infop info, Sink* sink, const uint8_t* rgb, uint32_t width,
            uint32_t height, bool* done) {
    if (setjmp(png_jmpbuf(png))) return;
    png_set_write_fn(png, sink, WriteBytes, FlushBytes);
    png_set_compression_level(png, COMPRESSION_LEVEL);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, ROW_FILTERS);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_write_info(png, info);
    const size_t row = size_t{width} * 3;
    for (uint32_t y = 0; y < height; ++y) png_write_row(png, rgb + y * row);
    png_write_end(png, nullptr);
    *done = true;
}

bool EncodeTo(Sink& sink, const uint8_t* rgb, uint32_t width, uint32_t height) {
    if (width == 0 || height == 0 || rgb == nullptr) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    bool done = false;
    if (info != nullptr) Encode(png, info, &sink, rgb, width, height, &done);
    png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
    return done && !sink.failed;
}

}  // namespace

std::vector<uint8_t> EncodePng(const std::vector<uint8_t>& rgb, uint32_t width, uint32_t height) {
    std::vector<uint8_t> bytes;
    if (rgb.size() != size_t{width} * height * 3) return bytes;
    Sink sink;
    sink.bytes = &bytes;
    if (!EncodeTo(sink, rgb.data(), width, height)) bytes.clear();
    return bytes;
}

bool WritePngFile(const std::string& path, const uint8_t* rgb, uint32_t width, uint32_t height) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    Sink sink;
    sink.file = file;
    const bool encoded = EncodeTo(sink, rgb, width, height);
    const bool closed = std::fclose(file) == 0;
    return encoded && closed;
}

}  // namespace host
