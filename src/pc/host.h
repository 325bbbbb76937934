// The host contract: all that a host and the emulated PC say to each other.
// A host is what the PC runs on: the SDL window (src/hosts/sdl/), the
// virtual recorder (src/hosts/virtual/), and any other, a browser page or a
// terminal. A new host is written from this header alone (with the types of
// pc.h, which it includes):
//
//   * implement below functions for your host (namespace host), and
//   * call the PC's side (namespace pc, the section "Calls for the host"):
//     SetCommandLine, then RunShow on the thread that is to be the show's,
//     KeyDown and KeyUp as keys move, PullAudio from your audio output, and
//     RequestAbort when the user asks to end.
//
// Units: time in nanoseconds on the show's clock, 0 when the show starts;
// audio as kAudioRate Hz frames of kAudioChannels interleaved float values in
// -1 to 1; the picture as kScreenWidth x kScreenHeight bytes of colour
// register indices, row after row, and 256 colour registers of 6-bit red,
// green and blue (DacTo8Bit gives the shown 8-bit value).
//
// Threading: the show runs on one thread, the one that calls pc::RunShow.
// Every function of namespace host is called on that thread only, except
// WriteMessage, which may come from any thread; a host function may end the
// program there with pc::Exit or pc::RunError (pc.h). Of namespace pc,
// KeyDown, KeyUp, PullAudio, ReportNoMusic and RequestAbort are safe from any
// thread; the others are for the thread that calls RunShow.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/pc.h"

// The show's entry point, defined by the show and linked into every program:
// what a host passes to pc::RunShow. Returns at the show's normal end.
namespace show {
void Main();
// The names of the data files the show reads (its font, texts, picture,
// songs and every card's driver file), as it asks pc::FindDataFile for them:
// a host that writes files keeps its outputs off them.
std::vector<std::string> DataFiles();
}  // namespace show

namespace pc {

// ---- The picture ---------------------------------------------------------------

// A picture as the monitor scans it out at the start of a retrace.
struct Picture {
  static constexpr int kWidth = kScreenWidth;
  static constexpr int kHeight = kScreenHeight;
  uint8_t pixels[kScreenBytes];  // colour register indices, row after row
  uint8_t dac[kDacBytes];        // 256 entries of red, green, blue, 6-bit values
  uint8_t mode;                  // the video mode in effect (kGraphicsMode or kTextMode)
};

// A 6-bit colour register value as the 8-bit value a monitor shows.
inline uint8_t DacTo8Bit(uint8_t v) { return static_cast<uint8_t>((v * 255 + 31) / 63); }

// ---- The retrace ------------------------------------------------------------------

// Mode 13h scans 449 lines of 800 dots at 25.175 MHz: 70.086 retraces a
// second. Retrace n begins at n * 359200 / 25175000 s = n * 14368000000 / 1007 ns.
inline constexpr int64_t kRetraceNumerator = 14368000000;
inline constexpr int64_t kRetraceDenominator = 1007;

inline int64_t RetraceTime(uint64_t n) {
  return static_cast<int64_t>(static_cast<__int128>(n) * kRetraceNumerator / kRetraceDenominator);
}
// The first retrace that begins strictly after time t.
uint64_t NextRetrace(int64_t t);

// ---- Sound -----------------------------------------------------------------------

inline constexpr int kAudioRate = 48000;
inline constexpr int kAudioChannels = 2;

// ---- The keyboard (scan code set 1 of a US PC keyboard) --------------------------

// Modifier keys held and locks on when a key goes down.
struct KeyModifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool caps_lock = false;
  bool num_lock = false;
};

// ---- Calls for the host ------------------------------------------------------------

// Opens /dev/null on each of descriptors 0, 1 and 2 that the program was
// started without (`dramor sb16 2>&-`). Otherwise the first file or
// connection opened takes the free number: the X connection would receive
// the show's messages, or a WAV the exit logo. Call it first in main.
void OpenClosedStandardStreams();
// Whether standard output was one of them: the text screen then fails its
// writes, as on a closed standard output, though /dev/null would take them.
bool StandardOutputWasClosed();

// The command-line words as the program received them (argv[0] first).
void SetCommandLine(int argc, const char* const* argv);
// Runs the show on the calling thread and returns its exit code. Stops the
// sound on every end (normal, Exit, RunError).
int RunShow(void (*show)());

// Asks the show to end as Esc in a wait ends it (the window closed, Ctrl+C).
void RequestAbort();
// Whether a request waits to be acted on; safe from any thread.
bool AbortRequested();
// On the show's thread, from a host function that held the show's thread for
// a while (the window's opening): acts on a waiting request as the next wait
// would (the exit screen, then the end with exit code 0). Before the show has
// named its exit screen the request stays waiting.
void CheckAbortRequest();

// A key goes down, or repeats while held: port 60h shows its make code, and
// its character (0 for none) enters the BIOS buffer unless the buffer is full.
void KeyDown(uint8_t make, uint8_t character);
// The key goes up: port 60h shows its break code (make + 80h).
//
// A host whose input reports no releases (a terminal sends only bytes) sends
// KeyUp itself, kKeyHoldWithoutRelease after the key's last KeyDown (each
// repeat renews the hold): the show reads some keys on port 60h only while
// they are held (the end scroller takes Esc there, and can miss a hold of
// less than about 30 ms), and a PC keyboard repeats after 500 ms, so a key
// held that long is one a user still holds.
void KeyUp(uint8_t make);
inline constexpr int64_t kKeyHoldWithoutRelease = 500000000;  // ns: the typematic delay
// The character the BIOS stores for a key: its make code, whether it is one
// of the enhanced keyboard's E0h-prefixed keys (arrows, Insert, Home, right
// Ctrl and Alt, the keypad's Enter and /), and the modifiers held; 0 for none.
uint8_t KeyCharacter(uint8_t make, bool extended, const KeyModifiers& held);
// The make code of the main-block key that types this character without or
// with Shift ('a', 'A', '1', '!', ' ', '\r', 27); 0 when none does.
uint8_t ScanCodeFor(char character);

// Tells the user that the show plays without music, and why ("no audio
// device"): "dramor: no music: WHAT" through host::WriteMessage. A host whose
// AudioOpen finds no device says so through this, once; safe from any thread.
void ReportNoMusic(std::string_view what);
// frames frames of the show's audio (kAudioChannels values each); silence when
// nothing plays, and while a song is still loading beside the show. Never
// blocks for long and never allocates.
void PullAudio(float* out, std::size_t frames);
// As PullAudio, for a host that pulls on the show's own thread, in the show's
// own time (the recorder): a song still loading is waited for, so the samples
// do not depend on how long a load takes.
void PullAudioInShowTime(float* out, std::size_t frames);

// The running executable's full path; "" when the system does not tell it.
std::string ExecutablePath();

// Where the show finds a data file: the current directory, then the
// executable's folder, then the installed data folder; in each, a name that
// does not exist as spelled is matched without regard to case ("intro.GDM"
// finds intro.gdm), the first such name in byte order winning. Only regular
// files count: a dangling link, a folder or a pipe of that name is passed
// over, and named (so that its open fails as DOS would fail it) only when no
// folder holds a regular file. The full path, or nothing when no folder holds
// the name at all. A host that writes files checks its outputs against it.
std::optional<std::string> FindDataFile(std::string_view name);

// A text host on a POSIX terminal implements the text functions below with
// these: write(2) to standard output (1) and standard error (2).
namespace terminal {
// All of utf8 on standard output; false when a write fails (or standard
// output was closed at start). After Clear on a terminal that tells its
// width, each line is cut at that width.
bool Write(std::string_view utf8);
// The terminal's clear sequence, only when standard output is a terminal
// with cursor control (not TERM=dumb), so that redirected output stays plain
// text; false when the write fails.
bool Clear();
// One line on standard error, its line end added.
void Message(std::string_view line);
}  // namespace terminal

}  // namespace pc

namespace host {

// ---- implement below functions for your host ----

// The show's clock, in nanoseconds since the show started.
int64_t Now();
// Blocks the show's thread until the show's clock reads t (never earlier).
void WaitUntil(int64_t t);
// As WaitUntil, for a show that looks at the keyboard at the end of each
// millisecond step, the steps ending at first_step_end + k ms: may return
// before t once a key has gone down (pc::KeyDown, from any thread), and may
// return early for no reason; the caller looks at the clock and the keyboard
// again. A host whose work depends on where its clock stops (the virtual
// host renders audio at each stop) stops at each step's end, as if the show
// had waited the steps one by one; a real-time host sleeps through them.
void WaitUntilOrKey(int64_t t, int64_t first_step_end);
// A retrace began: retrace n (counted from 0 at time 0) at time Now(). The
// picture is valid during the call only: copy what is to be shown later.
// Retraces come in text mode too (retrace 0 at time 0 comes before the show
// sets graphics, and the exit screen waits in text mode): picture.mode says
// which, and a host that shows only the graphics ignores the others.
void Retrace(uint64_t n, const pc::Picture& picture);
// The BIOS switched the video mode: kGraphicsMode opens the picture, kTextMode
// goes back to the text screen.
void VideoModeChanged(uint8_t mode);
// One line of the event trace, "MICROSECONDS EVENT ARGS..." without a line
// end, in the order the events happen. A host that keeps no trace ignores it.
void TraceLine(std::string_view line);
// The time of day at time 0, in nanoseconds since midnight.
int64_t StartTimeOfDay();
// The program's own file, read by the packed-data check.
std::string ProgramPath();
// The sound engine's output device. AudioOpen starts it at the first song
// without waiting for it (it pulls silence between songs) and returns false
// once the host knows it has no device (it has said why, once, with pc::ReportNoMusic); AudioClose
// stops it at the program's end, after the last pc::PullAudio.
bool AudioOpen();
void AudioClose();

// The text screen: lines in UTF-8, each ending with "\n"; false when the text
// cannot be written.
bool WriteText(std::string_view utf8);
// Clears the text screen and homes its cursor; false when that fails.
bool ClearText();
// Hands on everything written so far; called once as the show ends.
bool FlushText();
// One line of a message for the user outside the text screen (the run-time
// error report, a warning), without a line end: standard error on a terminal.
// Lines that come while the picture is on the screen are said again after
// the exit screen's clear, and a host whose picture is drawn on the terminal
// holds them until the text screen is back: hostcommon's messages
// (src/hosts/common/messages.h) do both.
void WriteMessage(std::string_view line);

}  // namespace host
