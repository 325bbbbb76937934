// The terminal (POSIX) or console (Windows) behind a standard stream.
#pragma once

namespace os {

struct Console {
  bool attached = false;        // the stream is a terminal or console
  int columns = 0;              // its width; 0 when it does not say
  bool cursor_control = false;  // it takes ANSI cursor sequences
};

// What is behind `fd`. On Windows this also makes the console take UTF-8 and
// the ANSI sequences, where it can.
Console ConsoleOf(int fd);

// Whether the program was started with a console of its own that closes
// with it (Windows: started from the desktop, not from a prompt).
bool ConsoleIsOwn();

// Waits for a key on the console (for a console that closes with the
// program, so that its last words can be read); at once where there is none.
void WaitForKeyOnOwnConsole(const char* prompt);

}  // namespace os
