/*
 * Draws the picture through two textures. Present uploads the changed box into the small one,
 * redraws the enlarged one from it only when sharp_stale_ is set, then clears the window and
 * copies the enlarged one into the layout's area. The flag is set by an upload and by either
 * texture being made anew, so a repaint with nothing new skips the enlarging. The whole window is
 * drawn on each call, which is why repaint_all goes unused.
 */
#include "hosts/sdl/renderer_presenter.h"

#include <algorithm>

#include "pc/host.h"
#include "hosts/picture/layout.h"
#include "hosts/common/settings.h"

namespace sdlhost {

std::unique_ptr<RendererPresenter> RendererPresenter::Create(SDL_Renderer* renderer, std::string& error) {
  std::unique_ptr<RendererPresenter> presenter(new RendererPresenter(renderer));
  // From here the presenter owns the renderer: on failure its destructor destroys it, so the
  // caller must not.
  if (!presenter->CreateTextures(nullptr)) {
    error = std::string("cannot open a window (") + SDL_GetError() + ")";
    return nullptr;
  }
  return presenter;
}

RendererPresenter::~RendererPresenter() {
  // Textures go first, since destroying the renderer frees those it still has.
  DestroyTextures();
  SDL_DestroyRenderer(renderer_);
}

bool RendererPresenter::CreateTextures(const uint32_t* argb) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer_, &info) != 0) return false;
  // A renderer that reports no limit (0) is taken to allow 16384.
  max_texture_width_ = info.max_texture_width > 0 ? info.max_texture_width : 16384;
  max_texture_height_ = info.max_texture_height > 0 ? info.max_texture_height : 16384;
  picture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                               pc::kScreenWidth, pc::kScreenHeight);
  if (picture_ == nullptr) return false;
  SDL_SetTextureScaleMode(picture_, SDL_ScaleModeNearest);
  // Present sends only changed parts, so a remade texture needs the whole picture here.
  if (argb) SDL_UpdateTexture(picture_, nullptr, argb, pc::kScreenWidth * 4);
  sharp_stale_ = true;
  return true;
}

void RendererPresenter::DestroyTextures() {
  if (sharp_) SDL_DestroyTexture(sharp_);
  if (picture_) SDL_DestroyTexture(picture_);
  sharp_ = picture_ = nullptr;
  sharp_scale_x_ = sharp_scale_y_ = 0;
}

void RendererPresenter::TexturesLost(const uint32_t* argb) {
  DestroyTextures();
  CreateTextures(argb);
}

bool RendererPresenter::EnsureSharpTexture(int scale_x, int scale_y) {
  // With a limit of 16384, 320 columns allow a scale of up to 51. The inner max keeps the upper
  // bound from dropping below 1, which std::clamp does not permit.
  scale_x = std::clamp(scale_x, 1, std::max(1, max_texture_width_ / pc::kScreenWidth));
  scale_y = std::clamp(scale_y, 1, std::max(1, max_texture_height_ / pc::kScreenHeight));
  if (sharp_ != nullptr && scale_x == sharp_scale_x_ && scale_y == sharp_scale_y_) return true;
  if (sharp_) SDL_DestroyTexture(sharp_);
  sharp_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                             pc::kScreenWidth * scale_x, pc::kScreenHeight * scale_y);
  if (sharp_ == nullptr) return false;
  SDL_SetTextureScaleMode(sharp_, SDL_ScaleModeLinear);
  sharp_scale_x_ = scale_x;
  sharp_scale_y_ = scale_y;
  sharp_stale_ = true;
  return true;
}

void RendererPresenter::Present(const uint32_t* argb, const picture::RowSpans& changed, bool) {
  // Only the changed part of the picture goes up to the texture.
  const picture::Rect box = changed.Bounds();
  if (argb && picture_ && box.w > 0) {
    const SDL_Rect rect{box.x, box.y, box.w, box.h};
    // The source starts at the box's first pixel, but the pitch stays that of a whole row: a box
    // at (10, 5) starts 5 * 320 + 10 = 1610 pixels in.
    SDL_UpdateTexture(picture_, &rect, argb + box.y * pc::kScreenWidth + box.x, pc::kScreenWidth * 4);
    sharp_stale_ = true;
  }
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  const picture::Layout layout = picture::LayoutFor(w, h, hostcommon::TheSettings().scaling);
  // EnsureSharpTexture comes last, so it runs only with a picture to draw, and before sharp_stale_
  // is read, because it may set it.
  const bool draw =
      argb && picture_ && layout.picture.w > 0 && EnsureSharpTexture(layout.scale_x, layout.scale_y);
  if (draw && sharp_stale_) {
    SDL_SetRenderTarget(renderer_, sharp_);
    SDL_RenderCopy(renderer_, picture_, nullptr, nullptr);
    SDL_SetRenderTarget(renderer_, nullptr);
    sharp_stale_ = false;
  }
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  if (draw) {
    const SDL_Rect dst{layout.picture.x, layout.picture.y, layout.picture.w, layout.picture.h};
    SDL_RenderCopy(renderer_, sharp_, nullptr, &dst);
  }
  SDL_RenderPresent(renderer_);
}

void RendererPresenter::DrawableSize(int& width, int& height) {
  SDL_GetRendererOutputSize(renderer_, &width, &height);
}

}  // namespace sdlhost
