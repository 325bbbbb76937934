/*
 * Scales the picture on the CPU and sends it through the window's surface. Present fetches the
 * surface, decides whether everything must be redrawn, lets the scaler draw the changed spans and
 * then updates either the whole window or just the rectangles the scaler reports. Surfaces in the
 * two 32-bit formats are drawn into directly; others get the pixels through staging_, where SDL's
 * blit converts them.
 */
#include "hosts/sdl/surface_presenter.h"

#include "pc/host.h"
#include "hosts/picture/layout.h"
#include "hosts/common/settings.h"

namespace sdlhost {

SurfacePresenter::~SurfacePresenter() {
  if (staging_) SDL_FreeSurface(staging_);
}

void SurfacePresenter::Present(const uint32_t* argb, const picture::RowSpans& changed, bool repaint_all) {
  // Asked for on each call, because SDL replaces the surface when the window's size changes.
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) return;
  const picture::Layout layout =
      picture::LayoutFor(surface->w, surface->h, hostcommon::TheSettings().scaling);
  bool all = repaint_all;
  if (surface != surface_ || surface->w != surface_width_ || surface->h != surface_height_) {
    surface_ = surface;
    surface_width_ = surface->w;
    surface_height_ = surface->h;
    all = true;
  }
  // The fill also wipes the picture, so the spans below must then cover all of it.
  if (all) {
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    scaler_.Configure(layout.picture.w, layout.picture.h, layout.scale_x, layout.scale_y);
  }
  const picture::RowSpans& spans = all ? picture::RowSpans::Whole() : changed;
  picture::SharpScaler::Drawn drawn;
  if (argb && layout.picture.w > 0) {
    const uint32_t format = surface->format->format;
    // The two formats place red, green and blue alike and differ only in the top byte.
    if (format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_RGB888) {
      if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
      // Rows are stepped in bytes, as the pitch may exceed the width, and columns in pixels: with
      // a pitch of 2560, a picture at (80, 10) starts 25600 + 320 bytes in.
      auto* out =
          reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) +
                                      static_cast<std::ptrdiff_t>(layout.picture.y) * surface->pitch) +
          layout.picture.x;
      drawn = scaler_.Draw(argb, spans, out, surface->pitch / 4);
      if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    } else {
      if (staging_ == nullptr || staging_->w != layout.picture.w || staging_->h != layout.picture.h) {
        if (staging_) SDL_FreeSurface(staging_);
        staging_ = SDL_CreateRGBSurfaceWithFormat(0, layout.picture.w, layout.picture.h, 32,
                                                  SDL_PIXELFORMAT_ARGB8888);
      }
      if (staging_ != nullptr) {
        drawn = scaler_.Draw(argb, spans, static_cast<uint32_t*>(staging_->pixels), staging_->pitch / 4);
        for (int i = 0; i < drawn.count; ++i) {
          const picture::Rect& r = drawn.rects[i];
          SDL_Rect from{r.x, r.y, r.w, r.h};
          // The scaler's rectangles count from the picture's corner, the window's from its own.
          SDL_Rect to{layout.picture.x + r.x, layout.picture.y + r.y, r.w, r.h};
          SDL_BlitSurface(staging_, &from, surface, &to);
        }
      }
    }
  }
  // The bars were refilled too, so the whole surface is sent, even without a picture.
  if (all) {
    SDL_UpdateWindowSurface(window_);
  } else if (!drawn.Empty()) {
    // Only the changed rectangles travel to the screen.
    SDL_Rect rects[picture::SharpScaler::kMaxRects];
    for (int i = 0; i < drawn.count; ++i) {
      const picture::Rect& r = drawn.rects[i];
      rects[i] = SDL_Rect{layout.picture.x + r.x, layout.picture.y + r.y, r.w, r.h};
    }
    SDL_UpdateWindowSurfaceRects(window_, rects, drawn.count);
  }
}

void SurfacePresenter::DrawableSize(int& width, int& height) {
  SDL_GetWindowSizeInPixels(window_, &width, &height);
}

}  // namespace sdlhost
