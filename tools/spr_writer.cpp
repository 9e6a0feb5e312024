// Writer of .SPR images, for the data builder and the tests' fixtures.
#include "tools/spr_writer.h"

#include "platform/bytes.h"

namespace tools {
namespace {

// The count doubles as the limit for palette indices in BuildSpr, and 0 marks the form whose
// pixels are colours themselves.
size_t PaletteSize(SprForm form) {
    switch (form) {
        case SprForm::Colours16:
            return 16;
        case SprForm::Colours256:
            return 256;
        case SprForm::Direct:
            return 0;
    }
    return 0;
}

}  // namespace

std::optional<std::vector<uint8_t>> BuildSpr(const SprImage& image) {
    const size_t colours = PaletteSize(image.form);
    if (image.palette.size() != colours) return std::nullopt;
    // One factor is widened first because two 16-bit sides promote to int, and 65535 x 65535 does
    // not fit there.
    if (image.pixels.size() != size_t{image.width} * image.height) return std::nullopt;
    // Direct pixels are colours, so they have no index range to check.
    if (colours != 0) {
        for (uint16_t index : image.pixels) {
            if (index >= colours) return std::nullopt;
        }
    }

    std::vector<uint8_t> out;
    AppendLE16(out, 0);
    if (image.form == SprForm::Direct) {
        AppendLE16(out, 4);
        AppendLE16(out, 0);
        AppendLE16(out, image.width);
        AppendLE16(out, image.height);
        AppendLE16(out, 0);
        AppendLE16(out, 0);
        for (uint16_t colour : image.pixels) AppendLE16(out, colour);
        return out;
    }

    AppendLE16(out, image.form == SprForm::Colours16 ? 1 : 2);
    AppendLE16(out, 0);
    AppendLE16(out, 1);  // a palette follows
    for (uint16_t entry : image.palette) AppendLE16(out, entry);
    AppendLE16(out, 0);
    AppendLE16(out, image.width);
    AppendLE16(out, image.height);
    AppendLE16(out, 0);
    for (uint32_t y = 0; y < image.height; ++y) {
        const uint16_t* row = image.pixels.data() + size_t{y} * image.width;
        if (image.form == SprForm::Colours16) {
            // Two pixels share a byte, the left one in the low four bits: indices 3 and 10 give
            // 0xA3. At an odd width the last byte's high half is 0.
            for (uint32_t x = 0; x < image.width; x += 2) {
                const uint32_t right = x + 1 < image.width ? row[x + 1] : 0;
                out.push_back(static_cast<uint8_t>(row[x] | right << 4));
            }
        } else {
            for (uint32_t x = 0; x < image.width; ++x) out.push_back(static_cast<uint8_t>(row[x]));
        }
        // Everything before the rows is written in 16-bit units, so an odd size here can only come
        // from this row. Five pixels in 16 colours take 3 bytes and one of padding.
        if (out.size() % 2 != 0) out.push_back(0);  // every row starts at an even offset
    }
    return out;
}

std::optional<std::vector<uint8_t>> BuildSpriteSpr(const SprImage& image) {
    // The stored height is doubled in 16 bits: 32767 gives 65534, while 32768 would wrap to 0.
    if (image.height > 32767) return std::nullopt;
    // Checked before the rows are copied, since row() builds iterators from width and height
    // alone. BuildSpr then checks the doubled image, its palette and its indices.
    if (image.pixels.size() != size_t{image.width} * image.height) return std::nullopt;
    SprImage stored = image;
    stored.height = static_cast<uint16_t>(image.height * 2);
    stored.pixels.clear();
    stored.pixels.reserve(size_t{stored.width} * stored.height);
    const auto row = [&image](uint32_t y) {
        return image.pixels.begin() + static_cast<std::ptrdiff_t>(size_t{y} * image.width);
    };
    if (image.form == SprForm::Direct) {
        stored.pixels.assign(image.pixels.begin(), image.pixels.end());
        // The resize appends the blank lower half as zeros and leaves the real rows on top.
        stored.pixels.resize(size_t{stored.width} * stored.height, 0);
    } else {
        for (uint32_t y = 0; y < image.height; ++y) {
            for (int copy = 0; copy < 2; ++copy) {
                stored.pixels.insert(stored.pixels.end(), row(y), row(y) + image.width);
            }
        }
    }
    return BuildSpr(stored);
}

}  // namespace tools
