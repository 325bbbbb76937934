#include "hosts/terminal/terminal_loop.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "hosts/common/key_hold.h"
#include "hosts/common/monotonic.h"
#include "hosts/common/snapshot_mailbox.h"
#include "hosts/picture/half_blocks.h"
#include "hosts/terminal/key_reader.h"
#include "hosts/terminal/tty.h"

namespace termhost {
namespace {

// What the two threads tell each other, under the mutex.
struct Shared {
  std::mutex mutex;
  std::condition_variable changed;
  bool want_picture = false;
  bool picture_on = false;  // the main thread's answer
  bool show_ended = false;
  int exit_code = 0;
} shared;

hostcommon::SnapshotMailbox mailbox;
// The show's own view of whether the picture is on.
bool publishing = false;
// Wakes the main thread: a snapshot, a request, a resize (from a signal
// handler: write(2) on an eventfd is async-signal-safe).
const int loop_wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
// Wakes the show's thread after a key went down.
os::Event key_wake;
volatile sig_atomic_t resized = 0;

// Synchronized output (DEC mode 2026): the terminal shows what comes between
// as one update; one that does not know the mode ignores it.
// How long a terminal may take to answer a query at the end.
constexpr int64_t kAnswerWait = 200000000;

constexpr std::string_view kBeginSync = "\x1b[?2026h", kEndSync = "\x1b[?2026l";

void Wake(int fd) {
  const uint64_t one = 1;
  (void)!::write(fd, &one, sizeof one);
}

void Drain(int fd) {
  uint64_t count = 0;
  (void)!::read(fd, &count, sizeof count);
}

// The picture on the terminal: what is drawn, and what is still to be
// written of the frame begun.
class Drawing {
 public:
  explicit Drawing(const LoopOptions& o) : options_(o), writer_(o.colours) {}

  void Start() {
    writer_.Forget();
    Measure();
    // A snapshot the terminal had before (a picture from an earlier
    // graphics mode) is drawn again whole.
    redraw_ = true;
  }

  void Resized() {
    Measure();
    writer_.Forget();
    // The whole screen clears to the default colours: the bars around the
    // picture are new, and the picture is drawn again whole.
    clear_ = true;
    redraw_ = true;
  }

  bool Pending() const { return written_ < out_.size(); }
  bool Failed() const { return failed_; }

  // Draws the newest snapshot when one came (or a redraw is due) and the
  // frame before it is all written; false when there was nothing to draw.
  bool MaybeDraw(int64_t now) {
    if (Pending() || failed_) return false;
    const bool fresh = mailbox.TakeNewest();
    if (!fresh && !redraw_) return false;
    if (!mailbox_has_picture_ && !fresh) return false;
    mailbox_has_picture_ = true;
    redraw_ = false;
    out_.clear();
    written_ = 0;
    // One synchronized update a frame: the terminal shows the frame whole.
    out_ += kBeginSync;
    if (clear_) {
      out_ += "\x1b[0m\x1b[2J";
      clear_ = false;
    }
    const std::size_t begun = out_.size();
    int changed = 0;
    if (area_.cols > 0) {
      sampler_.Sample(mailbox.Front(), cells_);
      changed = writer_.Draw(area_, cells_, cols_, out_);
    }
    if (out_.size() == begun && begun == kBeginSync.size()) {
      // New colour register indices that show as the same cells (an
      // average over changes too small to see): nothing to send.
      out_.clear();
      return false;
    }
    out_ += kEndSync;
    last_frame_ = now;
    if (options_.frame_log != nullptr)
      std::fprintf(options_.frame_log, "%lld %zu %d\n", static_cast<long long>(now), out_.size(), changed);
    // What the terminal takes a frame to parse and draw grows with its
    // bytes: a costly frame (a whole screen of text moved by a pixel) holds
    // back the next, so that the terminal is never flooded; the show's
    // clock goes on and the newest snapshot is drawn when its time comes.
    wait_ = options_.frame_period;
    if (options_.byte_budget > 0)
      wait_ = std::max(wait_,
                       static_cast<int64_t>(out_.size()) * hostcommon::kNsPerSecond / options_.byte_budget);
    return true;
  }

  // Writes what the terminal takes now of the frame begun.
  void Write() {
    while (Pending() && !failed_ && !HungUp()) {
      const ssize_t n = ::write(options_.picture_fd, out_.data() + written_, out_.size() - written_);
      if (n > 0) {
        written_ += static_cast<std::size_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
      failed_ = true;
    }
  }

  // Writes the rest of the frame begun, waiting for the terminal.
  void Finish() {
    while (Pending() && !failed_ && !HungUp()) {
      Write();
      if (!Pending()) break;
      pollfd p{options_.picture_fd, POLLOUT, 0};
      if (::poll(&p, 1, 1000) == 0) break;  // a terminal that takes nothing for a second is gone
    }
    out_.clear();
    written_ = 0;
  }

  int64_t NextFrame() const { return last_frame_ + wait_; }

 private:
  void Measure() {
    int cols = 80, rows = 24;
    TerminalSize(cols, rows);
    cols_ = cols;
    area_ = picture::CellAreaFor(cols, rows);
    if (sampler_.Width() != area_.cols || sampler_.Height() != 2 * area_.rows)
      sampler_ = picture::AreaSampler(area_.cols, 2 * area_.rows);
  }

  const LoopOptions options_;
  CellWriter writer_;
  picture::AreaSampler sampler_{1, 2};
  std::vector<picture::Cell> cells_;
  picture::CellArea area_;
  int cols_ = 80;
  std::string out_;
  std::size_t written_ = 0;
  bool redraw_ = false, clear_ = false, failed_ = false;
  bool mailbox_has_picture_ = false;
  int64_t last_frame_ = -(int64_t{1} << 62);
  int64_t wait_ = 0;  // after last_frame_
};

// Keys from standard input, as a PC keyboard's.
class Keys {
 public:
  // Reads what came; false at the input's end.
  bool Read(int fd, int64_t now) {
    char bytes[256];
    const ssize_t n = ::read(fd, bytes, sizeof bytes);
    if (n < 0) return errno == EINTR || errno == EAGAIN;
    if (n == 0) return false;
    events_.clear();
    reader_.Feed(std::string_view(bytes, static_cast<std::size_t>(n)), events_);
    for (const KeyEvent& e : events_) {
      switch (e.kind) {
        case KeyEvent::kPress:
          if (e.with_release) {
            pc::KeyDown(e.make, e.character);
          } else {
            hold_.Press(e.make, e.character, now);
          }
          key_wake.Set();
          break;
        case KeyEvent::kRelease: pc::KeyUp(e.make); break;
        case KeyEvent::kEnd:
          // As the terminal's own Ctrl+C would: the show's exit screen, and
          // a second one ends the program at once.
          raise(SIGINT);
          break;
        case KeyEvent::kKittyAnswer: UseKittyKeyboard(); break;
        case KeyEvent::kAttributes: TerminalAnswered(); break;
      }
    }
    return true;
  }
  void Expire(int64_t now) { hold_.Expire(now); }
  int64_t NextRelease() const { return hold_.NextRelease(); }
  void ReleaseAll() { hold_.ReleaseAll(); }

 private:
  KeyReader reader_;
  hostcommon::KeyHold hold_;
  std::vector<KeyEvent> events_;
};

}  // namespace

void PictureMode(bool on) {
  publishing = on;
  std::unique_lock lock(shared.mutex);
  shared.want_picture = on;
  if (on) mailbox.ForgetPublished();
  Wake(loop_wake);
  // Off: the exit screen is written once the text screen is back.
  if (!on) shared.changed.wait(lock, [] { return !shared.picture_on; });
}

void PublishPicture(const pc::Picture& picture) {
  if (!publishing) return;
  if (mailbox.PublishChanges(picture)) Wake(loop_wake);
}

void ShowEnded(int code) {
  std::lock_guard lock(shared.mutex);
  shared.show_ended = true;
  shared.exit_code = code;
  Wake(loop_wake);
}

os::Event* KeyWake() { return &key_wake; }

void TerminalResizedFromSignal() {
  resized = 1;
  Wake(loop_wake);
}

int RunTerminalLoop(const LoopOptions& options) {
  Drawing drawing(options);
  Keys keys;
  int key_fd = KeyInput();
  bool picture_on = false;
  for (;;) {
    bool want = false, ended = false;
    int code = 0;
    {
      std::lock_guard lock(shared.mutex);
      want = shared.want_picture;
      ended = shared.show_ended;
      code = shared.exit_code;
    }
    if (ended) want = false;
    if (want != picture_on) {
      if (want) {
        // Asked here, not at the start: a show that never opens its picture
        // (the word list) leaves no answer behind for the shell to read.
        AskForKittyKeyboard();
        EnterPicture();
        drawing.Start();
      } else {
        drawing.Finish();
        LeavePicture();
      }
      picture_on = want;
      std::lock_guard lock(shared.mutex);
      shared.picture_on = picture_on;
      shared.changed.notify_all();
    }
    if (ended) {
      keys.ReleaseAll();
      // The terminal's answer to the query, when it has not come yet, would
      // be typed into the shell: it is waited for a moment and dropped.
      const int64_t until = hostcommon::MonotonicNs() + kAnswerWait;
      while (key_fd >= 0 && AnswerAwaited() && hostcommon::PollUntil(key_fd, until))
        if (!keys.Read(key_fd, hostcommon::MonotonicNs())) break;
      return code;
    }
    const int64_t now = hostcommon::MonotonicNs();
    if (resized) {
      resized = 0;
      if (picture_on) drawing.Resized();
    }
    if (picture_on && !drawing.Failed()) {
      if (now >= drawing.NextFrame() && drawing.MaybeDraw(now)) drawing.Write();
      if (drawing.Failed()) {
        // The terminal takes no more: the show ends through its exit screen.
        pc::RequestAbort();
      }
    }
    keys.Expire(now);

    pollfd fds[3];
    int count = 0;
    fds[count++] = {loop_wake, POLLIN, 0};
    const int key_at = key_fd >= 0 ? count : -1;
    if (key_fd >= 0) fds[count++] = {key_fd, POLLIN, 0};
    const int out_at = picture_on && drawing.Pending() ? count : -1;
    if (out_at >= 0) fds[count++] = {options.picture_fd, POLLOUT, 0};
    int64_t deadline = keys.NextRelease();
    // A snapshot that came before its frame's time is drawn at that time.
    if (picture_on && !drawing.Pending() && mailbox.Fresh() && drawing.NextFrame() > now &&
        (deadline < 0 || drawing.NextFrame() < deadline))
      deadline = drawing.NextFrame();
    int timeout = -1;
    if (deadline >= 0) timeout = deadline <= now ? 0 : static_cast<int>((deadline - now + 999999) / 1000000);
    const int ready = ::poll(fds, count, timeout);
    if (ready < 0) continue;
    if (fds[0].revents & POLLIN) Drain(loop_wake);
    if (key_at >= 0 && (fds[key_at].revents & (POLLIN | POLLHUP | POLLERR))) {
      if (!keys.Read(key_fd, hostcommon::MonotonicNs())) key_fd = -1;
    }
    if (out_at >= 0 && (fds[out_at].revents & (POLLOUT | POLLERR | POLLHUP))) drawing.Write();
  }
}

}  // namespace termhost
