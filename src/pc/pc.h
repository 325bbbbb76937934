// The emulated PC: everything the show may use of the machine it runs on.
//
// Units: display memory and colour registers as on a VGA card in mode 13h
// (320 x 200 bytes, 6-bit red, green and blue); time in milliseconds for
// delays and in DOS fields (hours .. hundredths) for the time of day; the
// retrace at 25175000 / (800 * 449) = 70.086 Hz.
//
// Threading: every call comes from the show's one thread. The host (a window
// or the virtual recorder) runs beside it and meets it only inside these
// calls; nothing here needs a lock on the caller's side.
//
// Ending: Exit and RunError do not return. They unwind the show's thread up
// to the host's RunShow, which stops the sound and reports the exit code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pc {

inline constexpr int kScreenWidth = 320;
inline constexpr int kScreenHeight = 200;
inline constexpr std::size_t kScreenBytes = kScreenWidth * kScreenHeight;
// The colour registers: 256 entries of red, green and blue.
inline constexpr int kDacEntries = 256;
inline constexpr std::size_t kDacBytes = 3 * kDacEntries;
inline constexpr uint8_t kGraphicsMode = 0x13;
inline constexpr uint8_t kTextMode = 3;

// ---- Display ---------------------------------------------------------------

// Display memory of mode 13h, 64000 bytes; a write shows at the next retrace.
uint8_t* VideoMemory();
// The BIOS mode switch: 13h graphics or 3 text; clears display memory.
void SetVideoMode(uint8_t mode);
// Blocks until the start of the next vertical retrace.
void AwaitRetrace();

// ---- Ports: 3C7h, 3C8h, 3C9h (colour registers), 60h (keyboard) ------------

void PortOut(uint16_t port, uint8_t value);
uint8_t PortIn(uint16_t port);

// ---- BIOS keyboard ----------------------------------------------------------

// Esc as ReadKey gives it, and its make code as port 60h shows it.
inline constexpr uint8_t kKeyEsc = 27;
inline constexpr uint8_t kScanEsc = 0x01;

bool KeyPressed();
// Takes one character from the BIOS buffer (Esc = 27); 0 when it is empty.
uint8_t ReadKey();

// ---- Time -------------------------------------------------------------------

struct DosTime {
  uint8_t hour, minute, second, hundredths;
};
// The time of day as DOS reports it: it moves with the 18.2 Hz timer tick.
DosTime GetTime();
// Waits ms milliseconds against an absolute deadline, so steps do not drift.
void Delay(unsigned ms);
// As up to `steps` calls of Delay(1), each followed by a look at the key
// buffer: returns after the first step that ends with a key waiting (or after
// the last), with the number of steps taken. The same keys are seen at the
// same millisecond as with the single steps, but the host sleeps through the
// steps instead of waking a thousand times a second.
unsigned DelayUntilKey(unsigned steps);

// ---- Text screen (the terminal) ---------------------------------------------

// The text mode in effect when the program started (mode number, +256 for a
// screen of more than 25 rows).
uint16_t StartupTextMode();
void RestoreTextMode(uint16_t mode);
void ClearTextScreen();
// One line in code page 437, followed by a line end.
void WriteLine(std::string_view cp437);

// ---- DOS ----------------------------------------------------------------------

// The command line as the program received it: its words joined by single spaces.
const std::string& CommandLine();

// A file opened for reading. Every failure stops the program with the run-time
// error report, naming `place` (the operation) and the file.
class File {
 public:
  // A data file: current directory, then the executable's folder, then the
  // installed data folder; a name not found as spelled is matched without case.
  static File OpenData(std::string_view name, std::string_view place);
  // The program's own executable file.
  static File OpenProgram(std::string_view place);

  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  int64_t Size() const;
  // Moving beyond the end is allowed; the next read then finds nothing.
  void Seek(int64_t position);
  // Reads up to n bytes; returns how many were read (short at the end).
  std::size_t Read(uint8_t* buffer, std::size_t n);
  // Reads exactly n bytes or stops with a read error.
  void ReadExactly(uint8_t* buffer, std::size_t n);
  // One byte of a text file: -1 at the physical end or at the first byte 26.
  int ReadTextByte();
  void Close();
  // A descriptor of its own on the same open file, for reading beside the
  // show with pread (the caller closes it); -1 when the system has none left.
  int Duplicate() const;

  const std::string& Name() const { return name_; }

 private:
  File(int fd, std::string name, std::string place);
  // Opens the file at path for reading, or fails as DOS would.
  void OpenAt(const std::string& path);
  [[noreturn]] void Fail(int code) const;
  int fd_ = -1;
  std::string name_;
  std::string place_;
  bool text_ended_ = false;
  uint8_t buffer_[4096];
  std::size_t buffered_ = 0, consumed_ = 0;
};

// "Runtime error N at PLACE" on standard error, then the program ends with
// exit code N; nothing more of the show runs.
[[noreturn]] void RunError(int code, std::string_view place);
// Ends the program with this exit code.
[[noreturn]] void Exit(int code);

// An event for the recorder's trace (no effect on the real-time host).
void Trace(std::string_view event);

// What a request to end from outside (the window closed, Ctrl+C) does: it runs
// inside the show's next wait or delay. Without a handler the program ends
// with exit code 0.
void SetAbortHandler(void (*handler)());

// ---- The sound engine: ten operations ------------------------------------------

// Statuses: 0 on success, anything else a failure.
uint16_t DriverLoad(std::string_view file, int32_t offset, uint8_t setup, uint16_t buffer, uint16_t& port,
                    uint8_t& irq, uint8_t& dma);
bool ExpandedMemoryPresent();
inline constexpr std::size_t kModuleHeaderBytes = 157;
uint16_t ModuleLoad(File& song, int32_t offset, uint16_t& use_expanded_memory,
                    uint8_t (&header)[kModuleHeaderBytes]);
uint16_t OutputBegin(uint8_t channels, uint8_t flags);
void PlaybackBegin();
// 0 is silence, 64 full; above 64 counts as 64.
void PlaybackVolume(uint8_t volume);
void PlaybackEnd();
void OutputEnd();
void ModuleFree();
void DriverFree();

}  // namespace pc
