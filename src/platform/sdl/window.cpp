/*
 * Opens the show's window, turns snapshots into ARGB pixels and puts them on screen by one of two
 * paths, chosen once while opening: an SDL renderer, or scaling on the CPU into the window's
 * surface where no GPU would do the work. SetPicture keeps the last snapshot with its colours and
 * pixels and marks the rows that differ; Present draws from that stored state and then clears the
 * marks, so it can repaint without a new snapshot. A failed opening leaves an error text and takes
 * down whatever was already up.
 */
#include "platform/sdl/window.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/picture/colours.h"
#include "platform/picture/layout.h"

namespace sdlhost {
namespace {

// A variable that is set but empty counts as not set.
bool Set(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0';
}

std::string NoDisplay(const std::string& why) { return "no display to open a window on (" + why + ")"; }

// Only when DISPLAY is set.
std::string CannotReachDisplay() { return "cannot reach DISPLAY " + std::string(std::getenv("DISPLAY")); }

// Goes from the most to the least demanding flags and returns null when all fail, which sends Open
// to the window surface. Every attempt asks for render targets, because the sharp texture is drawn
// into as one.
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

// No render node and no NVIDIA device: whatever OpenGL there is runs on the
// CPU, and starting it (compiling its shaders) only to drop it costs a
// noticeable part of a second.
bool MayHaveGpu() { return ::access("/dev/dri", F_OK) == 0 || ::access("/dev/nvidiactl", F_OK) == 0; }

// A renderer that draws on the CPU anyway: SDL's own, or OpenGL through a
// software rasteriser, which costs far more than scaling by hand.
bool DrawsOnTheCpu(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  // A renderer that cannot describe itself counts as a CPU one, so Open drops it for the window
  // surface.
  if (SDL_GetRendererInfo(renderer, &info) != 0) return true;
  if (info.flags & SDL_RENDERER_SOFTWARE) return true;
  // Six characters match "opengl" as well as "opengles2". Other drivers not flagged as software
  // are taken to run on a GPU.
  if (std::strncmp(info.name, "opengl", 6) != 0) return false;
  using GetString = const unsigned char* (*)(unsigned);
  // Looked up through SDL, so the program need not link to OpenGL itself. When the name cannot be
  // had, the renderer is kept.
  const auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (get == nullptr) return false;
  constexpr unsigned kGlRenderer = 0x1F01;
  const char* name = reinterpret_cast<const char*>(get(kGlRenderer));
  if (name == nullptr) return false;
  for (const char* soft : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR"}) {
    if (std::strstr(name, soft)) return true;
  }
  return false;
}

}  // namespace

bool Window::Open(std::string& error) {
  // Only a display the user has (or a video driver named on purpose): never
  // a silent fall-back to an off-screen or console driver.
  if (!Set("SDL_VIDEODRIVER") && !Set("DISPLAY") && !Set("WAYLAND_DISPLAY")) {
    error = NoDisplay("DISPLAY is not set");
    return false;
  }
  // With only an X display named, only X is tried: no Wayland or console
  // probes (and their complaints on standard error) before it.
  const bool x_only = !Set("SDL_VIDEODRIVER") && !Set("WAYLAND_DISPLAY");
  if (x_only) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = NoDisplay(x_only ? CannotReachDisplay() : std::string(SDL_GetError()));
    return false;
  }
  // From here on a failure must go through Close, which does nothing while this is false.
  video_up_ = true;
  // SDL goes on to its off-screen driver when no display answers: that
  // window would be seen by nobody.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!Set("SDL_VIDEODRIVER") && driver != nullptr &&
      (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
    error = NoDisplay(Set("DISPLAY") ? CannotReachDisplay() : std::string("no display answers"));
    Close();
    return false;
  }
  // Three times the shown size is the starting value: if neither query fills it in, the window
  // opens at scale 3, the largest InitialWindowScale gives.
  SDL_Rect usable{0, 0, 3 * picture::kShownWidth, 3 * picture::kShownHeight};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
  const int scale = picture::InitialWindowScale(usable.w, usable.h);
  window_ =
      SDL_CreateWindow("dramor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, scale * picture::kShownWidth,
                       scale * picture::kShownHeight, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  // A render driver named in SDL_RENDER_DRIVER is used whatever it costs.
  const bool chosen = Set("SDL_RENDER_DRIVER");
  // Without a GPU or a named driver no renderer is even tried; renderer_ stays null and the next
  // step takes the surface.
  if (window_ != nullptr && (chosen || MayHaveGpu())) renderer_ = CreateRenderer(window_);
  if (window_ != nullptr && (renderer_ == nullptr || (!chosen && DrawsOnTheCpu(renderer_)))) {
    // The renderer has to go first: SDL does not allow a window's surface to be used together with
    // a renderer on the same window.
    if (renderer_) SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
    // The window's own surface, sent with the X shared-memory extension;
    // not one more renderer behind it.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // The first call creates the surface and reads the hint above, so the hint must be set before
    // it.
    on_surface_ = SDL_GetWindowSurface(window_) != nullptr;
  }
  // A window that could not be created ends up here too, since it has neither a surface nor a
  // renderer.
  if (!on_surface_ && (renderer_ == nullptr || !CreateTextures())) {
    error = std::string("cannot open a window (") + SDL_GetError() + ")";
    Close();
    return false;
  }
  SDL_SetWindowMinimumSize(window_, picture::kShownWidth / 2, picture::kShownHeight / 2);
  // With no picture yet, the first Present paints the whole window black.
  has_picture_ = false;
  repaint_all_ = true;
  Present();
  // The pointer may already rest over the picture, with no motion event to come, so its position
  // is applied once by hand.
  int x = 0, y = 0;
  SDL_GetMouseState(&x, &y);
  PointerMoved(x, y);
  return true;
}

// Does nothing when video is not up, so a second call is harmless. Textures go before their
// renderer, which would otherwise free them first, and the renderer before its window. The window
// surface is only forgotten, as it is freed with the window.
void Window::Close() {
  if (!video_up_) return;
  DestroyTextures();
  if (staging_) SDL_FreeSurface(staging_);
  staging_ = nullptr;
  surface_ = nullptr;
  on_surface_ = false;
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
  // SDL may report 0 when it knows no limit; 16384 then stands in, which allows a scale of up to
  // 51 across 320 pixels.
  max_texture_width_ = info.max_texture_width > 0 ? info.max_texture_width : 16384;
  max_texture_height_ = info.max_texture_height > 0 ? info.max_texture_height : 16384;
  picture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                               pc::kScreenWidth, pc::kScreenHeight);
  if (picture_ == nullptr) return false;
  SDL_SetTextureScaleMode(picture_, SDL_ScaleModeNearest);
  // Reloads the stored pixels, so textures made again in mid-show have the picture without waiting
  // for the next snapshot.
  if (has_picture_) SDL_UpdateTexture(picture_, nullptr, pixels_, pc::kScreenWidth * 4);
  sharp_stale_ = true;
  return true;
}

void Window::DestroyTextures() {
  if (sharp_) SDL_DestroyTexture(sharp_);
  if (picture_) SDL_DestroyTexture(picture_);
  sharp_ = picture_ = nullptr;
  sharp_scale_x_ = sharp_scale_y_ = 0;
}

// The surface path has no textures to lose. If making them again fails, picture_ stays null and
// PresentWithRenderer shows only black.
void Window::RecreateTextures() {
  if (on_surface_) return;
  DestroyTextures();
  CreateTextures();
}

bool Window::EnsureSharpTexture(int scale_x, int scale_y) {
  // Keeps the texture within the renderer's limits: at most 2048 texels across allow a scale of 6
  // (1920), even if the layout asks for 8. The linear fit then stretches a little more.
  scale_x = std::clamp(scale_x, 1, std::max(1, max_texture_width_ / pc::kScreenWidth));
  scale_y = std::clamp(scale_y, 1, std::max(1, max_texture_height_ / pc::kScreenHeight));
  if (sharp_ != nullptr && scale_x == sharp_scale_x_ && scale_y == sharp_scale_y_) return true;
  if (sharp_) SDL_DestroyTexture(sharp_);
  sharp_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                             pc::kScreenWidth * scale_x, pc::kScreenHeight * scale_y);
  // sharp_ is null now, so the next call tries again whatever the stored scales say.
  if (sharp_ == nullptr) return false;
  SDL_SetTextureScaleMode(sharp_, SDL_ScaleModeLinear);
  sharp_scale_x_ = scale_x;
  sharp_scale_y_ = scale_y;
  // A new target texture has no defined contents; it must be drawn before it is shown.
  sharp_stale_ = true;
  return true;
}

// Returns false when no pixel would look different, even if the snapshot's unused colours changed.
bool Window::SetPicture(const pc::Picture& snapshot) {
  uint32_t palette[pc::kDacEntries];
  picture::PaletteToArgb(snapshot.dac, palette);
  bool entry_changed[pc::kDacEntries];
  bool any_entry = false;
  for (int i = 0; i < pc::kDacEntries; ++i) {
    // Before the first picture there is nothing to compare with, so every entry counts as changed.
    entry_changed[i] = !has_picture_ || palette[i] != palette_[i];
    any_entry |= entry_changed[i];
  }
  // A row changed when its indices did or one of the colours it shows did:
  // a palette fade over a black screen with one line of text redraws only
  // that line, and only changed rows are converted.
  bool any_row = false;
  for (int y = 0; y < pc::kScreenHeight; ++y) {
    const uint8_t* now = snapshot.pixels + y * pc::kScreenWidth;
    bool changed =
        !has_picture_ || std::memcmp(now, shown_.pixels + y * pc::kScreenWidth, pc::kScreenWidth) != 0;
    // Runs only when the indices are equal and some colour changed, and stops at the first hit. If
    // only entry 7 changes, a row containing a 7 is converted again and a row of zeros is left
    // alone.
    for (int x = 0; !changed && any_entry && x < pc::kScreenWidth; ++x) changed = entry_changed[now[x]];
    if (!changed) continue;
    picture::RowToArgb(now, palette, pixels_ + y * pc::kScreenWidth);
    // Marks add up over several snapshots until the next Present, so rows changed by a snapshot
    // that was never presented are still redrawn.
    changed_rows_[y] = true;
    any_row = true;
  }
  // Stored even when no row changed; otherwise a new colour that no pixel uses would look changed
  // again next time and cost another scan of the pixels.
  std::memcpy(&shown_, &snapshot, sizeof shown_);
  std::memcpy(palette_, palette, sizeof palette_);
  has_picture_ = true;
  if (!any_row) return false;
  if (picture_) SDL_UpdateTexture(picture_, nullptr, pixels_, pc::kScreenWidth * 4);
  sharp_stale_ = true;
  return true;
}

void Window::Present() {
  if (on_surface_)
    PresentOnSurface();
  else
    PresentWithRenderer();
  repaint_all_ = false;
  // Only the surface path reads the marks; the renderer path redraws its whole output each time.
  // They are cleared after both.
  std::fill(std::begin(changed_rows_), std::end(changed_rows_), false);
}

void Window::PresentWithRenderer() {
  if (renderer_ == nullptr) return;
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  const picture::Layout layout = picture::LayoutFor(w, h);
  // EnsureSharpTexture comes before the test of sharp_stale_ because it may replace the texture
  // and set that flag.
  const bool draw =
      has_picture_ && picture_ && layout.picture.w > 0 && EnsureSharpTexture(layout.scale_x, layout.scale_y);
  if (draw && sharp_stale_) {
    // First pass: the nearest-neighbour copy fills the whole target, so at scale 3 the 320x200
    // picture becomes 960x600 with hard edges. It is skipped while the picture and scales stay the
    // same, as in a plain repaint.
    SDL_SetRenderTarget(renderer_, sharp_);
    SDL_RenderCopy(renderer_, picture_, nullptr, nullptr);
    SDL_SetRenderTarget(renderer_, nullptr);
    sharp_stale_ = false;
  }
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  // What the back buffer holds after a present is undefined, so the bars around the picture are
  // painted black every time.
  SDL_RenderClear(renderer_);
  if (draw) {
    const SDL_Rect dst{layout.picture.x, layout.picture.y, layout.picture.w, layout.picture.h};
    SDL_RenderCopy(renderer_, sharp_, nullptr, &dst);
  }
  SDL_RenderPresent(renderer_);
}

void Window::PresentOnSurface() {
  // Asked for on each call, because a resize invalidates the surface SDL gave before.
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) return;
  const picture::Layout layout = picture::LayoutFor(surface->w, surface->h);
  bool all = repaint_all_;
  if (surface != surface_ || surface->w != surface_width_ || surface->h != surface_height_) {
    surface_ = surface;
    surface_width_ = surface->w;
    surface_height_ = surface->h;
    all = true;
  }
  if (all) {
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    scaler_.Configure(layout.picture.w, layout.picture.h, layout.scale_x, layout.scale_y);
    std::fill(std::begin(changed_rows_), std::end(changed_rows_), true);
  }
  // Starts as an empty range, so when nothing is drawn no band is sent below.
  picture::SharpScaler::Rows rows;
  if (has_picture_ && layout.picture.w > 0) {
    const uint32_t format = surface->format->format;
    // Both formats keep red, green and blue in the same bits; RGB888 merely ignores the top byte,
    // so the scaler can write to either directly.
    if (format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_RGB888) {
      if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
      // Points at the picture's top left corner. The row offset is taken in bytes, since a surface
      // row may be longer than its pixels; the column offset is in pixels.
      auto* out =
          reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) +
                                      static_cast<std::ptrdiff_t>(layout.picture.y) * surface->pitch) +
          layout.picture.x;
      rows = scaler_.Draw(pixels_, changed_rows_, out, surface->pitch / 4);
      if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    } else {
      if (staging_ == nullptr || staging_->w != layout.picture.w || staging_->h != layout.picture.h) {
        if (staging_) SDL_FreeSurface(staging_);
        staging_ = SDL_CreateRGBSurfaceWithFormat(0, layout.picture.w, layout.picture.h, 32,
                                                  SDL_PIXELFORMAT_ARGB8888);
      }
      if (staging_ != nullptr) {
        rows = scaler_.Draw(pixels_, changed_rows_, static_cast<uint32_t*>(staging_->pixels),
                            staging_->pitch / 4);
        // The band may include rows Draw skipped between two changed ones. The staging surface is
        // kept between calls, so those still hold their earlier pixels and can be copied along.
        SDL_Rect from{0, rows.first, layout.picture.w, rows.end - rows.first};
        SDL_Rect to{layout.picture.x, layout.picture.y + rows.first, layout.picture.w, rows.end - rows.first};
        if (rows.end > rows.first) SDL_BlitSurface(staging_, &from, surface, &to);
      }
    }
  }
  if (all) {
    SDL_UpdateWindowSurface(window_);
  } else if (rows.end > rows.first) {
    // Rows are counted from the picture's top, the window's from its own: rows 30 to 60 of a
    // picture at y 40 give a band at y 70, 30 high.
    const SDL_Rect band{layout.picture.x, layout.picture.y + rows.first, layout.picture.w,
                        rows.end - rows.first};
    SDL_UpdateWindowSurfaceRects(window_, &band, 1);
  }
}

void Window::ToggleFullscreen() {
  if (window_ == nullptr) return;
  // The desktop flag includes the plain fullscreen bit, so either kind of fullscreen counts and is
  // left by passing 0.
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

// The pointer is hidden over the picture and shown over the bars. Its position comes in window
// units but the layout is in pixels, which differ on a high-density display: in a window 640 units
// and 1280 pixels wide, x 100 becomes 200. The size is read from the same source that presentation
// uses.
void Window::PointerMoved(int x, int y) {
  if (window_ == nullptr) return;
  int ww = 0, wh = 0, dw = 0, dh = 0;
  SDL_GetWindowSize(window_, &ww, &wh);
  if (renderer_)
    SDL_GetRendererOutputSize(renderer_, &dw, &dh);
  else
    SDL_GetWindowSizeInPixels(window_, &dw, &dh);
  // Guards the divisions below.
  if (ww <= 0 || wh <= 0) return;
  const bool over = picture::Contains(picture::LayoutFor(dw, dh).picture,
                                      static_cast<int>(static_cast<long long>(x) * dw / ww),
                                      static_cast<int>(static_cast<long long>(y) * dh / wh));
  // SDL is called only when the pointer crosses the picture's edge, not at every motion.
  if (over == pointer_hidden_) return;
  pointer_hidden_ = over;
  SDL_ShowCursor(over ? SDL_DISABLE : SDL_ENABLE);
}

}  // namespace sdlhost
