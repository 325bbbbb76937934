// What the show's thread hands to the page's thread. A browser's page thread
// may never block, and the show's thread may never touch the page (only the
// page's thread reaches the DOM), so everything crosses here: the newest
// retrace picture, the text screen's output, the trace, the video mode and the
// end. The show's side never waits for the page: it only takes a short lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "pc/host.h"

namespace webhost {

class Outbox {
 public:
  // ---- the show's thread ----
  void Picture(uint64_t n, const pc::Picture& picture);
  void Mode(uint8_t mode);
  void Text(std::string_view utf8);
  void ClearText();
  void Message(std::string_view line);
  void Trace(std::string_view line);
  void Ended(int code);

  // ---- the page's thread ----
  // What came since the last call; the picture only when a newer one came.
  struct Batch {
    bool has_picture = false;
    uint64_t picture_n = 0;
    bool mode_changed = false;
    uint8_t mode = pc::kTextMode;
    bool cleared = false;  // the text screen was cleared before `text`
    std::string text;
    std::vector<std::string> messages;
    std::vector<std::string> trace;
    bool ended = false;
    int exit_code = 0;
  };
  // Fills batch; the picture goes into `picture` when there is a new one.
  void Take(Batch& batch, pc::Picture& picture);

 private:
  std::mutex mutex_;
  pc::Picture picture_{};
  uint64_t picture_n_ = 0;
  bool picture_fresh_ = false;
  uint8_t mode_ = pc::kTextMode;
  bool mode_changed_ = false;
  bool cleared_ = false;
  std::string text_;
  std::vector<std::string> messages_;
  std::vector<std::string> trace_;
  bool ended_ = false;
  int exit_code_ = 0;
};

Outbox& TheOutbox();

// Retrace counts of the show's thread, read by the page for its checks: how
// many retraces passed and how many were skipped because the show's thread
// woke too late for them.
struct RetraceCounts {
  std::atomic<uint32_t> seen{0};
  std::atomic<uint32_t> skipped{0};
  std::atomic<uint64_t> last{0};
};
RetraceCounts& TheRetraceCounts();

}  // namespace webhost
