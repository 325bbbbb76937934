#include "hosts/sdl/xshm_presenter.h"

#include <SDL_syswm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "pc/host.h"
#include "hosts/picture/layout.h"
#include "hosts/common/settings.h"

namespace sdlhost {
namespace {

// The window's pixels are the picture's ARGB words as they stand: 32 bits a
// pixel, red, green and blue in the low three bytes, least significant byte
// first, and no alpha channel (depth 24: under a compositor a window of depth
// 32 would show its black bars, whose alpha is 0, as holes). Anything else
// goes through SDL's surface, which converts.
bool TakesArgbWords(xcb_connection_t* connection, xcb_window_t window, uint8_t& depth) {
  const xcb_setup_t* setup = xcb_get_setup(connection);
  if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) return false;
  xcb_get_geometry_reply_t* geometry =
      xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
  xcb_get_window_attributes_reply_t* attributes =
      xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr);
  bool fits = false;
  if (geometry != nullptr && attributes != nullptr && geometry->depth == 24) {
    depth = geometry->depth;
    bool bits32 = false;
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
      if (f.data->depth == depth) bits32 = f.data->bits_per_pixel == 32;
    for (auto s = xcb_setup_roots_iterator(setup); s.rem && !fits; xcb_screen_next(&s)) {
      for (auto d = xcb_screen_allowed_depths_iterator(s.data); d.rem && !fits; xcb_depth_next(&d)) {
        if (d.data->depth != depth) continue;
        for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v)) {
          if (v.data->visual_id != attributes->visual) continue;
          fits = bits32 && v.data->red_mask == 0xFF0000 && v.data->green_mask == 0xFF00 &&
                 v.data->blue_mask == 0xFF;
          break;
        }
      }
    }
  }
  std::free(geometry);
  std::free(attributes);
  return fits;
}

}  // namespace

std::unique_ptr<XshmPresenter> XshmPresenter::Create(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
  // A connection of its own: Xlib's is SDL's, used by the main thread.
  xcb_connection_t* connection = xcb_connect(DisplayString(info.info.x11.display), nullptr);
  if (xcb_connection_has_error(connection)) {
    xcb_disconnect(connection);
    return nullptr;
  }
  // A display without the extension (or one that says it has shared pixmaps
  // only) answers nothing here; a remote one answers, and fails the attach.
  xcb_shm_query_version_reply_t* version =
      xcb_shm_query_version_reply(connection, xcb_shm_query_version(connection), nullptr);
  const bool shm = version != nullptr;
  std::free(version);
  uint8_t depth = 0;
  if (!shm || !TakesArgbWords(connection, static_cast<xcb_window_t>(info.info.x11.window), depth)) {
    xcb_disconnect(connection);
    return nullptr;
  }
  std::unique_ptr<XshmPresenter> presenter(
      new XshmPresenter(window, connection, static_cast<xcb_window_t>(info.info.x11.window)));
  presenter->depth_ = depth;
  int width = 0, height = 0;
  SDL_GetWindowSizeInPixels(window, &width, &height);
  if (!presenter->MakeSegments(width, height)) return nullptr;
  return presenter;
}

XshmPresenter::XshmPresenter(SDL_Window* window, xcb_connection_t* connection, xcb_window_t target)
    : window_(window), connection_(connection), target_(target) {
  if (const xcb_query_extension_reply_t* shm = xcb_get_extension_data(connection_, &xcb_shm_id))
    completion_event_ = static_cast<uint8_t>(shm->first_event + XCB_SHM_COMPLETION);
  gc_ = xcb_generate_id(connection_);
  const uint32_t no_exposures = 0;
  xcb_create_gc(connection_, gc_, target_, XCB_GC_GRAPHICS_EXPOSURES, &no_exposures);
}

XshmPresenter::~XshmPresenter() {
  FreeSegments();
  xcb_free_gc(connection_, gc_);
  xcb_disconnect(connection_);
}

bool XshmPresenter::MakeSegments(int width, int height) {
  FreeSegments();
  const std::size_t bytes = static_cast<std::size_t>(std::max(width, 1)) * std::max(height, 1) * 4;
  for (Segment& s : segments_) {
    const int shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (shmid < 0) return false;
    void* at = shmat(shmid, nullptr, 0);
    if (at == reinterpret_cast<void*>(-1)) {
      shmctl(shmid, IPC_RMID, nullptr);
      return false;
    }
    s.pixels = static_cast<uint32_t*>(at);
    s.bytes = bytes;
    s.id = xcb_generate_id(connection_);
    // Checked: a server on another machine cannot reach this memory and
    // says so here, once, before any frame depends on it.
    xcb_generic_error_t* error =
        xcb_request_check(connection_, xcb_shm_attach_checked(connection_, s.id, shmid, 1));
    // Gone with the last detach, even if the program dies.
    shmctl(shmid, IPC_RMID, nullptr);
    if (error != nullptr) {
      std::free(error);
      s.id = 0;
      return false;
    }
    s.busy = false;
  }
  return true;
}

void XshmPresenter::FreeSegments() {
  for (Segment& s : segments_) {
    // The server takes the requests in order: whatever it still reads from
    // the segment it reads before this detach, from its own mapping.
    if (s.id != 0) xcb_shm_detach(connection_, s.id);
    if (s.pixels != nullptr) shmdt(s.pixels);
    s = Segment{};
  }
  xcb_flush(connection_);
}

void XshmPresenter::Handle(xcb_generic_event_t* event) {
  if ((event->response_type & 0x7F) == completion_event_) {
    const auto* done = reinterpret_cast<const xcb_shm_completion_event_t*>(event);
    for (Segment& s : segments_)
      if (s.id == done->shmseg) s.busy = false;
  }
  // Errors (a window already gone while the main thread closes it) need no
  // answer: the next frame goes to the same window or none.
  std::free(event);
}

void XshmPresenter::ReadEvents() {
  // One read of the socket takes whatever the server has sent since the
  // last frame (its completion, as a rule); the rest comes from what that
  // read queued, without a second read that would only find nothing.
  xcb_generic_event_t* event = xcb_poll_for_event(connection_);
  for (; event != nullptr; event = xcb_poll_for_queued_event(connection_)) Handle(event);
}

XshmPresenter::Segment* XshmPresenter::FreeSegment() {
  ReadEvents();
  // The segment drawn last wants only the newest changes; the other one
  // also those of the frames it missed. So the other is drawn only while
  // the server still reads the last, which a frame later it seldom does.
  if (!segments_[last_].busy) return &segments_[last_];
  last_ ^= 1;
  Segment& s = segments_[last_];
  // Only when the server is a whole frame behind: it is still reading the
  // segment drawn two frames ago.
  while (s.busy) {
    xcb_generic_event_t* event = xcb_wait_for_event(connection_);
    if (event == nullptr) return nullptr;
    Handle(event);
  }
  return &s;
}

void XshmPresenter::Present(const uint32_t* argb, const picture::RowSpans& changed, bool repaint_all) {
  if (xcb_connection_has_error(connection_)) return;
  bool all = repaint_all || width_ == 0;
  if (all) {
    // The server's size of the window: the main thread's events may lag it.
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, target_), nullptr);
    if (geometry == nullptr) return;
    const int width = geometry->width, height = geometry->height;
    std::free(geometry);
    if (static_cast<std::size_t>(width) * height * 4 > segments_[0].bytes && !MakeSegments(width, height))
      return;
    width_ = width;
    height_ = height;
  }
  const picture::Layout layout = picture::LayoutFor(width_, height_, hostcommon::TheSettings().scaling);
  for (Segment& each : segments_) {
    if (all)
      each.stale.SetWhole();
    else
      each.stale.Add(changed);
  }
  Segment* s = FreeSegment();
  if (s == nullptr) return;
  if (all) {
    // The bars: every pixel is sent, so every pixel is drawn.
    std::memset(s->pixels, 0, static_cast<std::size_t>(width_) * height_ * 4);
    scaler_.Configure(layout.picture.w, layout.picture.h, layout.scale_x, layout.scale_y);
  }
  // The segment is brought up to this frame in every pixel of the picture,
  // so that whatever its rectangles hold besides the pixels drawn is
  // current too.
  picture::SharpScaler::Drawn drawn;
  if (argb && layout.picture.w > 0) {
    uint32_t* out = s->pixels + static_cast<std::ptrdiff_t>(layout.picture.y) * width_ + layout.picture.x;
    drawn = scaler_.Draw(argb, s->stale, out, width_);
    s->stale.Clear();
  }
  auto put = [&](int x, int y, int w, int h, bool last) {
    xcb_shm_put_image(connection_, target_, gc_, static_cast<uint16_t>(width_),
                      static_cast<uint16_t>(height_), static_cast<uint16_t>(x), static_cast<uint16_t>(y),
                      static_cast<uint16_t>(w), static_cast<uint16_t>(h), static_cast<int16_t>(x),
                      static_cast<int16_t>(y), depth_, XCB_IMAGE_FORMAT_Z_PIXMAP, last ? 1 : 0, s->id, 0);
  };
  if (all) {
    put(0, 0, width_, height_, true);
  } else {
    if (drawn.Empty()) return;
    // One completion for the segment, from its last put: the server handles
    // a connection's requests in order.
    for (int i = 0; i < drawn.count; ++i) {
      const picture::Rect& r = drawn.rects[i];
      put(layout.picture.x + r.x, layout.picture.y + r.y, r.w, r.h, i + 1 == drawn.count);
    }
  }
  xcb_flush(connection_);
  s->busy = true;
}

void XshmPresenter::DrawableSize(int& width, int& height) {
  SDL_GetWindowSizeInPixels(window_, &width, &height);
}

}  // namespace sdlhost
