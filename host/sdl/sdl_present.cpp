// Shows the card's frames in the sdl window: a streaming texture scaled with the aspect kept.
#include <SDL.h>

#include "host/display_frames.h"
#include "host/sdl/sdl_backend.h"

namespace host::sdl {
namespace {

struct Presenter {
    SDL_Renderer* renderer = nullptr;  // the renderer the texture belongs to
    SDL_Texture* texture = nullptr;
    uint32_t format = 0, width = 0, height = 0;
};
Presenter gPresenter;

uint32_t SdlFormat(const PixelFormat& format) {
    if (format.greenMask == 0x07E0 && format.redMask == 0xF800) return SDL_PIXELFORMAT_RGB565;
    if (format.greenMask == 0x03E0 && format.redMask == 0x7C00) return SDL_PIXELFORMAT_RGB555;
    return 0;
}

}  // namespace

void ShowDisplayFrame(const FrameView& frame) {
    SDL_Renderer* renderer = SdlRenderer();
    const uint32_t format = SdlFormat(frame.format);
    if (!renderer || !SdlWindow() || format == 0) return;
    Presenter& p = gPresenter;
    if (p.renderer != renderer || p.format != format || p.width != frame.width ||
        p.height != frame.height) {
        // A texture of an earlier renderer went with it; one of this renderer is replaced.
        if (p.texture && p.renderer == renderer) SDL_DestroyTexture(p.texture);
        p.texture =
            SDL_CreateTexture(renderer, format, SDL_TEXTUREACCESS_STREAMING,
                              static_cast<int>(frame.width), static_cast<int>(frame.height));
        p.renderer = renderer;
        p.format = format;
        p.width = frame.width;
        p.height = frame.height;
        if (!p.texture) return;
    }
    SDL_UpdateTexture(p.texture, nullptr, frame.pixels, frame.pitch);

    int outW = 0, outH = 0;
    if (SDL_GetRendererOutputSize(renderer, &outW, &outH) != 0 || outW <= 0 || outH <= 0) return;
    // The largest rectangle of the frame's aspect that fits, centred.
    SDL_Rect dest;
    const int64_t fw = frame.width, fh = frame.height;
    if (int64_t{outW} * fh <= int64_t{outH} * fw) {
        dest.w = outW;
        dest.h = static_cast<int>(int64_t{outW} * fh / fw);
    } else {
        dest.h = outH;
        dest.w = static_cast<int>(int64_t{outH} * fw / fh);
    }
    dest.x = (outW - dest.w) / 2;
    dest.y = (outH - dest.h) / 2;
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, p.texture, nullptr, &dest);
    SDL_RenderPresent(renderer);
}

}  // namespace host::sdl
