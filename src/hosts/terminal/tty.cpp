#include "hosts/terminal/tty.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "hosts/terminal/key_reader.h"

namespace termhost {
namespace {

// What the host has changed, so that a signal handler knows what to undo.
enum : int {
  kRaw = 1,           // standard input's settings
  kPicture = 2,       // the alternate screen, cursor hidden, colours set
  kKittyMain = 4,     // the keyboard protocol pushed on the main screen
  kKittyPicture = 8,  // ... and on the alternate one (each screen has its own)
};
std::atomic<int> state{0};
std::atomic<bool> kitty{false};
std::atomic<bool> hung_up{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "signal handlers read them");

termios saved{};
int key_fd = -1;

void WriteAll(std::string_view s) {
  // Async-signal-safe: write(2) alone.
  while (!s.empty() && !hung_up.load()) {
    const ssize_t n = ::write(1, s.data(), s.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    s.remove_prefix(static_cast<std::size_t>(n));
  }
}

void Set(int bits) { state.fetch_or(bits); }
void Clear(int bits) { state.fetch_and(~bits); }

// Undoes the state's escapes in the order they were made; async-signal-safe.
void UndoScreen(int s) {
  if (s & kPicture) {
    // Ends a frame cut short (synchronized output would hold the screen)
    // and any escape it was in the middle of.
    WriteAll("\x18\x1b[?2026l\x1b[0m");
    if (s & kKittyPicture) WriteAll("\x1b[<u");
    WriteAll("\x1b[?25h\x1b[?1049l");
  }
  if (s & kKittyMain) WriteAll("\x1b[<u");
}

void OnHangUp(int sig) {
  hung_up = true;
  // No write: the terminal is gone (or going), and a write there could
  // block or raise SIGTTOU. Its settings are put back in case it is not.
  if (state.load() & kRaw) tcsetattr(key_fd, TCSANOW, &saved);
  signal(sig, SIG_DFL);
  raise(sig);
}

void OnCrash(int sig) {
  GiveBackTerminalFromSignal();
  signal(sig, SIG_DFL);
  raise(sig);
}

void InstallHandlers() {
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = &OnHangUp;
  sigaction(SIGHUP, &action, nullptr);
  action.sa_handler = &OnCrash;
  action.sa_flags = SA_RESETHAND;
  for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGQUIT}) sigaction(sig, &action, nullptr);
  // A write to the terminal from the background is let through rather than
  // stopping the program with the terminal taken.
  signal(SIGTTOU, SIG_IGN);
}

}  // namespace

int TakeTerminal() {
  InstallHandlers();
  if (isatty(0) && tcgetattr(0, &saved) == 0) {
    key_fd = 0;
    termios raw = saved;
    raw.c_lflag &= ~(ICANON | ECHO | ISIG | IEXTEN);
    raw.c_iflag &= ~(IXON | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    // Output is processed as before: the text screen's lines end in "\n".
    Set(kRaw);
    tcsetattr(0, TCSANOW, &raw);
  }
  const char* name = ttyname(1);
  if (name != nullptr) {
    const int fd = ::open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) return fd;
  }
  return 1;
}

int KeyInput() { return key_fd; }

bool TerminalSize(int& cols, int& rows) {
  winsize size{};
  if (ioctl(1, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) return false;
  cols = size.ws_col;
  rows = size.ws_row;
  return true;
}

void EnterPicture() {
  if (state.load() & kPicture) return;
  Set(kPicture);
  WriteAll("\x1b[?1049h\x1b[?25l\x1b[0m\x1b[2J");
  if (kitty.load()) {
    Set(kKittyPicture);
    WriteAll("\x1b[>11u");
  }
}

void LeavePicture() {
  const int s = state.load();
  if (!(s & kPicture)) return;
  // The main screen keeps its own protocol flags.
  UndoScreen(s & (kPicture | kKittyPicture));
  Clear(kPicture | kKittyPicture);
}

void UseKittyKeyboard() {
  if (kitty.exchange(true)) return;
  static_assert(kKittyFlags == 11, "the escapes below push these flags");
  if (state.load() & kPicture) {
    Set(kKittyPicture);
  } else {
    Set(kKittyMain);
  }
  WriteAll("\x1b[>11u");
}

bool KittyKeyboard() { return kitty.load(); }

bool asked = false, answered = false;  // the main thread's

void AskForKittyKeyboard() {
  if (asked || key_fd < 0) return;
  asked = true;
  // The protocol's query, then the device attributes, which every terminal
  // answers: a terminal that does not know the first answers only the second.
  WriteAll("\x1b[?u\x1b[c");
}

void TerminalAnswered() { answered = true; }
bool AnswerAwaited() { return asked && !answered; }

void GiveBackTerminal() {
  UndoScreen(state.load());
  Clear(kPicture | kKittyPicture | kKittyMain);
  // TCSAFLUSH: keys typed and not read are dropped, not left to the shell.
  if (state.load() & kRaw) tcsetattr(key_fd, TCSAFLUSH, &saved);
  Clear(kRaw);
}

void GiveBackTerminalFromSignal() {
  const int s = state.load();
  UndoScreen(s);
  if (s & kRaw) tcsetattr(key_fd, TCSANOW, &saved);
}

bool HungUp() { return hung_up.load(); }

}  // namespace termhost
