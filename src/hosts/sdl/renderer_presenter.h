// The picture through SDL's renderer: a 320 x 200 texture, drawn with
// nearest-neighbour into a texture of the whole-pixel scale, which is drawn
// smoothly into the 4:3 area. Presented at the host's vsync.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>

#include "hosts/sdl/presenter.h"

namespace sdlhost {

class RendererPresenter final : public Presenter {
 public:
  // Takes the renderer; nullptr with SDL's reason when its textures cannot
  // be made.
  static std::unique_ptr<RendererPresenter> Create(SDL_Renderer* renderer, std::string& error);
  ~RendererPresenter() override;
  RendererPresenter(const RendererPresenter&) = delete;
  RendererPresenter& operator=(const RendererPresenter&) = delete;

  void Present(const uint32_t* argb, const picture::RowSpans& changed, bool repaint_all) override;
  void DrawableSize(int& width, int& height) override;
  void TexturesLost(const uint32_t* argb) override;

 private:
  explicit RendererPresenter(SDL_Renderer* renderer) : renderer_(renderer) {}
  bool CreateTextures(const uint32_t* argb);
  void DestroyTextures();
  bool EnsureSharpTexture(int scale_x, int scale_y);

  SDL_Renderer* renderer_;
  SDL_Texture* picture_ = nullptr;  // 320 x 200, read with nearest-neighbour
  SDL_Texture* sharp_ = nullptr;    // the whole-pixel scaled picture, read smoothly
  int sharp_scale_x_ = 0, sharp_scale_y_ = 0;
  int max_texture_width_ = 0, max_texture_height_ = 0;
  bool sharp_stale_ = true;
};

}  // namespace sdlhost
