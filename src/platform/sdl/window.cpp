#include "platform/sdl/window.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/sdl/picture_pixels.h"

namespace sdlhost {
namespace {

bool Set(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0';
}

SDL_Renderer* CreateRenderer(SDL_Window* window) {
  // Presenting at the host's vsync is what keeps 70 Hz content tear-free on
  // a 60 Hz monitor; a renderer without vsync still works, only less well.
  const Uint32 tries[] = {
      SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE,
      SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE,
      SDL_RENDERER_TARGETTEXTURE,
  };
  for (const Uint32 flags : tries) {
    if (SDL_Renderer* r = SDL_CreateRenderer(window, -1, flags)) return r;
  }
  return nullptr;
}

}  // namespace

bool Window::Open(std::string& error) {
  // Only a display the user has (or a video driver named on purpose): never
  // a silent fall-back to an off-screen or console driver.
  if (!Set("SDL_VIDEODRIVER") && !Set("DISPLAY") && !Set("WAYLAND_DISPLAY")) {
    error = "no display to open a window on (DISPLAY is not set)";
    return false;
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("no display to open a window on (") + SDL_GetError() + ")";
    return false;
  }
  video_up_ = true;
  SDL_Rect usable{0, 0, 3 * kShownWidth, 3 * kShownHeight};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
  const int scale = InitialWindowScale(usable.w, usable.h);
  window_ = SDL_CreateWindow("dramor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, scale * kShownWidth,
                             scale * kShownHeight, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (window_ != nullptr) renderer_ = CreateRenderer(window_);
  if (renderer_ == nullptr || !CreateTextures()) {
    error = std::string("cannot open a window (") + SDL_GetError() + ")";
    Close();
    return false;
  }
  SDL_SetWindowMinimumSize(window_, kShownWidth / 2, kShownHeight / 2);
  has_picture_ = false;
  Present();
  int x = 0, y = 0;
  SDL_GetMouseState(&x, &y);
  PointerMoved(x, y);
  return true;
}

void Window::Close() {
  if (!video_up_) return;
  DestroyTextures();
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  renderer_ = nullptr;
  window_ = nullptr;
  pointer_hidden_ = false;
  SDL_ShowCursor(SDL_ENABLE);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  video_up_ = false;
}

bool Window::CreateTextures() {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer_, &info) != 0) return false;
  max_texture_width_ = info.max_texture_width > 0 ? info.max_texture_width : 16384;
  max_texture_height_ = info.max_texture_height > 0 ? info.max_texture_height : 16384;
  picture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, kPictureWidth,
                               kPictureHeight);
  if (picture_ == nullptr) return false;
  SDL_SetTextureScaleMode(picture_, SDL_ScaleModeNearest);
  if (has_picture_) SDL_UpdateTexture(picture_, nullptr, pixels_, kPictureWidth * 4);
  sharp_stale_ = true;
  return true;
}

void Window::DestroyTextures() {
  if (sharp_) SDL_DestroyTexture(sharp_);
  if (picture_) SDL_DestroyTexture(picture_);
  sharp_ = picture_ = nullptr;
  sharp_scale_x_ = sharp_scale_y_ = 0;
}

void Window::RecreateTextures() {
  DestroyTextures();
  CreateTextures();
}

bool Window::EnsureSharpTexture(int scale_x, int scale_y) {
  scale_x = std::clamp(scale_x, 1, std::max(1, max_texture_width_ / kPictureWidth));
  scale_y = std::clamp(scale_y, 1, std::max(1, max_texture_height_ / kPictureHeight));
  if (sharp_ != nullptr && scale_x == sharp_scale_x_ && scale_y == sharp_scale_y_) return true;
  if (sharp_) SDL_DestroyTexture(sharp_);
  sharp_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, kPictureWidth * scale_x,
                             kPictureHeight * scale_y);
  if (sharp_ == nullptr) return false;
  SDL_SetTextureScaleMode(sharp_, SDL_ScaleModeLinear);
  sharp_scale_x_ = scale_x;
  sharp_scale_y_ = scale_y;
  sharp_stale_ = true;
  return true;
}

bool Window::SetPicture(const pc::Picture& picture) {
  if (has_picture_ && std::memcmp(&shown_, &picture, sizeof shown_) == 0) return false;
  std::memcpy(&shown_, &picture, sizeof shown_);
  has_picture_ = true;
  PictureToArgb(shown_, pixels_);
  if (picture_) SDL_UpdateTexture(picture_, nullptr, pixels_, kPictureWidth * 4);
  sharp_stale_ = true;
  return true;
}

void Window::Present() {
  if (renderer_ == nullptr) return;
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  const Layout layout = LayoutFor(w, h);
  const bool draw = has_picture_ && picture_ && layout.picture.w > 0 &&
                    EnsureSharpTexture(layout.scale_x, layout.scale_y);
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

void Window::ToggleFullscreen() {
  if (window_ == nullptr) return;
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void Window::PointerMoved(int x, int y) {
  if (renderer_ == nullptr) return;
  int ww = 0, wh = 0, dw = 0, dh = 0;
  SDL_GetWindowSize(window_, &ww, &wh);
  SDL_GetRendererOutputSize(renderer_, &dw, &dh);
  if (ww <= 0 || wh <= 0) return;
  const bool over = Contains(LayoutFor(dw, dh).picture, static_cast<int>(static_cast<long long>(x) * dw / ww),
                             static_cast<int>(static_cast<long long>(y) * dh / wh));
  if (over == pointer_hidden_) return;
  pointer_hidden_ = over;
  SDL_ShowCursor(over ? SDL_DISABLE : SDL_ENABLE);
}

}  // namespace sdlhost
