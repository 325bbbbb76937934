// The picture scaled on the CPU straight into the window's own surface, for
// a machine whose OpenGL runs only on the CPU (a software rasteriser): there
// scaling by hand costs far less, and only the pixels that changed are
// redrawn and sent.
#pragma once

#include <SDL.h>

#include "hosts/picture/sharp_scaler.h"
#include "hosts/sdl/presenter.h"

namespace sdlhost {

class SurfacePresenter final : public Presenter {
 public:
  explicit SurfacePresenter(SDL_Window* window) : window_(window) {}
  ~SurfacePresenter() override;
  SurfacePresenter(const SurfacePresenter&) = delete;
  SurfacePresenter& operator=(const SurfacePresenter&) = delete;

  void Present(const uint32_t* argb, const picture::RowSpans& changed, bool repaint_all) override;
  void DrawableSize(int& width, int& height) override;
  void TexturesLost(const uint32_t*) override {}

 private:
  SDL_Window* window_;
  SDL_Surface* surface_ = nullptr;
  int surface_width_ = 0, surface_height_ = 0;
  SDL_Surface* staging_ = nullptr;  // for a window surface that is not 32-bit RGB
  // Its pixels go to the display server next, not back through this cache.
  picture::SharpScaler scaler_{picture::SharpScaler::Kernels::kFastest,
                               picture::SharpScaler::Destination::kStreamed};
};

}  // namespace sdlhost
