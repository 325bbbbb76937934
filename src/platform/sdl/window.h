// The window that shows mode 13h, owned by the main thread: it draws the
// newest snapshot at the host's vsync, keeps 4:3 with black bars, toggles
// desktop fullscreen and hides the pointer over the picture.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>

#include "platform/host.h"
#include "platform/picture/sharp_scaler.h"

namespace sdlhost {

class Window {
 public:
  Window() = default;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  ~Window() { Close(); }

  // Starts SDL's video and opens the window; on failure says why in error
  // (without the program's name) and leaves SDL's video shut.
  bool Open(std::string& error);
  void Close();

  // Takes a snapshot; false when it shows the same as the one already shown.
  bool SetPicture(const pc::Picture& snapshot);
  void Present();
  // The window lost its contents (exposed, resized): the next Present draws all.
  void Invalidate() { repaint_all_ = true; }
  void ToggleFullscreen();
  // The pointer moved to (x, y) in window coordinates.
  void PointerMoved(int x, int y);
  // The renderer lost its textures (a device reset): make them anew.
  void RecreateTextures();

 private:
  bool CreateTextures();
  void DestroyTextures();
  bool EnsureSharpTexture(int scale_x, int scale_y);
  void PresentWithRenderer();
  void PresentOnSurface();

  bool video_up_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* picture_ = nullptr;  // 320 x 200, read with nearest-neighbour
  SDL_Texture* sharp_ = nullptr;    // the whole-pixel scaled picture, read smoothly
  int sharp_scale_x_ = 0, sharp_scale_y_ = 0;
  int max_texture_width_ = 0, max_texture_height_ = 0;
  bool sharp_stale_ = true;
  bool has_picture_ = false;
  bool pointer_hidden_ = false;
  bool repaint_all_ = true;
  pc::Picture shown_ = {};
  uint32_t palette_[pc::kDacEntries] = {};  // shown_'s colours
  uint32_t pixels_[pc::kScreenBytes] = {};  // shown_ in ARGB

  // Without a GPU (OpenGL only through a software rasteriser) the picture
  // is scaled on the CPU straight into the window's surface, and only the
  // rows that changed are redrawn and sent.
  bool on_surface_ = false;
  SDL_Surface* surface_ = nullptr;
  int surface_width_ = 0, surface_height_ = 0;
  SDL_Surface* staging_ = nullptr;  // for a window surface that is not 32-bit RGB
  picture::SharpScaler scaler_;
  bool changed_rows_[pc::kScreenHeight] = {};
};

}  // namespace sdlhost
