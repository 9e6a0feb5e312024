// The download of the work pages to the device: each page through the system-memory swap
// texture into its video-memory texture.
#include <cstring>

#include "platform/debug.h"
#include "platform/graphics_device.h"
#include "platform/textures.h"

namespace {

void RestoreIfLost(host::Surface* surface) {
    if (surface != nullptr && surface->IsLost() == host::DDERR_SURFACELOST) surface->Restore();
}

}  // namespace

void TextureDownload(int32_t page, const uint8_t* texels) {
    // Without the swap texture or the page's texture (a device step that failed at start-up)
    // there is nothing to copy through or into.
    if (page < 0 || static_cast<uint32_t>(page) >= TexturePageCount ||
        static_cast<uint32_t>(page) >= MAX_TEXTURE_PAGES || SwapSurface == nullptr ||
        SwapTexture == nullptr || TexturePageTexture[page] == nullptr || texels == nullptr) {
        return;
    }
    RestoreIfLost(SwapSurface);
    RestoreIfLost(TexturePageSurface[page]);

    host::SurfaceDesc desc;
    host::DisplayResult result = SwapSurface->Lock(&desc, host::DDLOCK_WAIT);
    if (result != host::DD_OK) {
        DeviceErrorBox(result, "Lock & Load");
    } else {
        std::memcpy(desc.surface, texels, TEXTURE_PAGE_BYTES);
        result = SwapSurface->Unlock(desc.surface);
        if (result != host::DD_OK) DeviceErrorBox(result, "Unlock load surf");
    }
    result = TexturePageTexture[page]->Load(SwapTexture);
    if (result != host::DD_OK) DeviceErrorBox(result, "loading vid texture");
    DebugPrint("Texture downloaded");
}

void DownloadAllTPages() {
    if (TexturePages == nullptr) return;
    for (int32_t page = 0; page < TEXTURE_PAGE_COUNT; ++page) {
        DebugPrint("DownLoading: - %d", page);
        TextureDownload(page, reinterpret_cast<const uint8_t*>(TexturePages->Pages[page]));
    }
    for (int32_t i = 0; i < SpriteCount && i < SPRITE_TABLE_SIZE; ++i) {
        SpriteFrame& frame = SpriteTable[i];
        if (frame.Page < TEXTURE_PAGE_COUNT)
            frame.Page = static_cast<uint16_t>(PageHandle[frame.Page]);
    }
}
