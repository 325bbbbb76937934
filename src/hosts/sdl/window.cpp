#include "hosts/sdl/window.h"

#include <cstdlib>
#include <cstring>

#include "hosts/picture/layout.h"
#include "hosts/sdl/renderer_presenter.h"
#include "hosts/sdl/surface_presenter.h"
#include "hosts/sdl/window_icon.h"
#include "hosts/common/settings.h"
#include "hosts/sdl/platform.h"

namespace sdlhost {
namespace {

bool Set(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0';
}

std::string NoDisplay(const std::string& why) { return "no display to open a window on (" + why + ")"; }

// Only when DISPLAY is set.
std::string CannotReachDisplay() { return "cannot reach DISPLAY " + std::string(std::getenv("DISPLAY")); }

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

// A renderer that draws on the CPU anyway: SDL's own, or OpenGL through a
// software rasteriser, which costs far more than scaling by hand.
bool DrawsOnTheCpu(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) != 0) return true;
  if (info.flags & SDL_RENDERER_SOFTWARE) return true;
  if (std::strncmp(info.name, "opengl", 6) != 0) return false;
  using GetString = const unsigned char* (*)(unsigned);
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

// The renderer where a GPU draws; the window's own surface where OpenGL runs
// on the CPU anyway. Null, with the reason in error, when neither works.
std::unique_ptr<Presenter> ChoosePresenter(SDL_Window* window, std::string& error) {
  // A render driver named in SDL_RENDER_DRIVER is used whatever it costs.
  const bool chosen = Set("SDL_RENDER_DRIVER");
  SDL_Renderer* renderer = chosen || MayHaveGpu() ? CreateRenderer(window) : nullptr;
  if (renderer != nullptr && (chosen || !DrawsOnTheCpu(renderer)))
    return RendererPresenter::Create(renderer, error);
  if (renderer) SDL_DestroyRenderer(renderer);
  // X shared memory from a thread and a connection of its own; where the
  // display has none (a remote one) or SDL's driver is not x11, the window's
  // own surface. Not one more renderer behind either.
  if (auto xshm = CreateSharedMemoryPresenter(window)) return xshm;
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_GetWindowSurface(window) == nullptr) return nullptr;
  return std::make_unique<SurfacePresenter>(window);
}

}  // namespace

bool Window::Open(std::string& error) {
  // Only a display the user has (or a video driver named on purpose): never
  // a silent fall-back to an off-screen or console driver.
  if (!SystemHasDisplay() && !Set("SDL_VIDEODRIVER") && !Set("DISPLAY") && !Set("WAYLAND_DISPLAY")) {
    error = NoDisplay("DISPLAY is not set");
    return false;
  }
  // With only an X display named, only X is tried: no Wayland or console
  // probes (and their complaints on standard error) before it.
  const bool x_only = !SystemHasDisplay() && !Set("SDL_VIDEODRIVER") && !Set("WAYLAND_DISPLAY");
  if (x_only) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = NoDisplay(x_only ? CannotReachDisplay() : std::string(SDL_GetError()));
    return false;
  }
  video_up_ = true;
  // SDL goes on to its off-screen driver when no display answers: that
  // window would be seen by nobody.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!SystemHasDisplay() && !Set("SDL_VIDEODRIVER") && driver != nullptr &&
      (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
    error = NoDisplay(Set("DISPLAY") ? CannotReachDisplay() : std::string("no display answers"));
    Close();
    return false;
  }
  SDL_Rect usable{0, 0, 3 * picture::kShownWidth, 3 * picture::kShownHeight};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
  const hostcommon::Settings& settings = hostcommon::TheSettings();
  const picture::Size size = picture::FirstWindowSize(settings.width, settings.height, usable.w, usable.h);
  window_ =
      SDL_CreateWindow("dramor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width, size.height,
                       SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                           (settings.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0));
  if (window_ != nullptr) presenter_ = ChoosePresenter(window_, error);
  if (presenter_ == nullptr) {
    if (error.empty()) error = std::string("cannot open a window (") + SDL_GetError() + ")";
    Close();
    return false;
  }
  SDL_SetWindowMinimumSize(window_, picture::kShownWidth / 2, picture::kShownHeight / 2);
  SetWindowIcon(window_);
  shown_.Reset();
  repaint_all_ = true;
  Present();
  int x = 0, y = 0;
  SDL_GetMouseState(&x, &y);
  PointerMoved(x, y);
  return true;
}

void Window::Close() {
  if (!video_up_) return;
  presenter_.reset();
  if (window_) SDL_DestroyWindow(window_);
  window_ = nullptr;
  pointer_hidden_ = false;
  SDL_ShowCursor(SDL_ENABLE);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  video_up_ = false;
}

int Window::RefreshRate() const {
  SDL_DisplayMode mode;
  const int display = window_ ? SDL_GetWindowDisplayIndex(window_) : -1;
  if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0 || mode.refresh_rate <= 0) return 60;
  return mode.refresh_rate;
}

void Window::RecreateTextures() {
  if (presenter_) presenter_->TexturesLost(HasPicture() ? shown_.Argb() : nullptr);
}

bool Window::SetPicture(const pc::Picture& snapshot, const bool* rows_changed) {
  return shown_.Update(snapshot, rows_changed);
}

void Window::Present() {
  if (presenter_) presenter_->Present(HasPicture() ? shown_.Argb() : nullptr, shown_.Changes(), repaint_all_);
  repaint_all_ = false;
  shown_.ClearChanges();
}

void Window::ToggleFullscreen() {
  if (window_ == nullptr) return;
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void Window::PointerMoved(int x, int y) {
  if (window_ == nullptr || presenter_ == nullptr) return;
  int ww = 0, wh = 0, dw = 0, dh = 0;
  SDL_GetWindowSize(window_, &ww, &wh);
  presenter_->DrawableSize(dw, dh);
  if (ww <= 0 || wh <= 0) return;
  const bool over = picture::Contains(picture::LayoutFor(dw, dh, hostcommon::TheSettings().scaling).picture,
                                      static_cast<int>(static_cast<long long>(x) * dw / ww),
                                      static_cast<int>(static_cast<long long>(y) * dh / wh));
  if (over == pointer_hidden_) return;
  pointer_hidden_ = over;
  SDL_ShowCursor(over ? SDL_DISABLE : SDL_ENABLE);
}

}  // namespace sdlhost
