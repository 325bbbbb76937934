/*
 * Scales the picture on the CPU into the window's own surface and sends SDL just the part that
 * changed. Present lays the picture out, has the scaler redraw the output rows that read a marked
 * source row, and then updates the whole window or one band of it. The surface's address and size
 * are remembered between calls; when either differs, everything is painted again. If the window's
 * pixel format is not one the scaler writes, the rows go through a 32-bit staging surface that SDL
 * converts from.
 */
#include "platform/sdl/surface_presenter.h"

#include <algorithm>

#include "platform/host.h"
#include "platform/picture/layout.h"
#include "platform/sdl/settings.h"

namespace sdlhost {

SurfacePresenter::~SurfacePresenter() {
  // Only the staging surface is owned here; the window surface belongs to SDL and goes with the
  // window.
  if (staging_) SDL_FreeSurface(staging_);
}

void SurfacePresenter::Present(const uint32_t* argb, bool* changed_rows, bool repaint_all) {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) return;
  const picture::Layout layout = picture::LayoutFor(surface->w, surface->h, TheSettings().scaling);
  bool all = repaint_all;
  if (surface != surface_ || surface->w != surface_width_ || surface->h != surface_height_) {
    surface_ = surface;
    surface_width_ = surface->w;
    surface_height_ = surface->h;
    all = true;
  }
  if (all) {
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    scaler_.Configure(layout.picture.w, layout.picture.h, layout.scale_x, layout.scale_y);
    // The fill has just wiped the picture too, and Draw skips unmarked rows, so every row is
    // marked. This writes into the caller's array.
    std::fill(changed_rows, changed_rows + pc::kScreenHeight, true);
  }
  picture::SharpScaler::Rows rows;
  if (argb && layout.picture.w > 0) {
    const uint32_t format = surface->format->format;
    if (format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_RGB888) {
      if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
      auto* out =
          reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) +
                                      static_cast<std::ptrdiff_t>(layout.picture.y) * surface->pitch) +
          layout.picture.x;
      // SDL counts pitch in bytes, Draw in pixels of four bytes.
      rows = scaler_.Draw(argb, changed_rows, out, surface->pitch / 4);
      if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    } else {
      if (staging_ == nullptr || staging_->w != layout.picture.w || staging_->h != layout.picture.h) {
        if (staging_) SDL_FreeSurface(staging_);
        staging_ = SDL_CreateRGBSurfaceWithFormat(0, layout.picture.w, layout.picture.h, 32,
                                                  SDL_PIXELFORMAT_ARGB8888);
      }
      if (staging_ != nullptr) {
        rows =
            scaler_.Draw(argb, changed_rows, static_cast<uint32_t*>(staging_->pixels), staging_->pitch / 4);
        SDL_Rect from{0, rows.first, layout.picture.w, rows.end - rows.first};
        SDL_Rect to{layout.picture.x, layout.picture.y + rows.first, layout.picture.w, rows.end - rows.first};
        if (rows.end > rows.first) SDL_BlitSurface(staging_, &from, surface, &to);
      }
    }
  }
  if (all) {
    SDL_UpdateWindowSurface(window_);
  } else if (rows.end > rows.first) {
    const SDL_Rect band{layout.picture.x, layout.picture.y + rows.first, layout.picture.w,
                        rows.end - rows.first};
    SDL_UpdateWindowSurfaceRects(window_, &band, 1);
  }
}

void SurfacePresenter::DrawableSize(int& width, int& height) {
  SDL_GetWindowSizeInPixels(window_, &width, &height);
}

}  // namespace sdlhost
