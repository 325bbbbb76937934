#include <io.h>
#include <windows.h>

#include <conio.h>
#include <cstdio>

#include "os/console.h"

#ifndef ENABLE_VIRTUAL_TERMINAL_PROCESSING
#define ENABLE_VIRTUAL_TERMINAL_PROCESSING 0x0004
#endif

namespace os {

Console ConsoleOf(int fd) {
  Console console;
  // The C library's isatty is also true of the NUL device: the console's
  // own mode tells a console.
  const HANDLE h = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
  DWORD mode = 0;
  if (h == INVALID_HANDLE_VALUE || !::GetConsoleMode(h, &mode)) return console;
  console.attached = true;
  // The text screen's bytes are UTF-8 (the exit logo's blocks).
  ::SetConsoleOutputCP(CP_UTF8);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (::GetConsoleScreenBufferInfo(h, &info)) console.columns = info.srWindow.Right - info.srWindow.Left + 1;
  console.cursor_control = (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) ||
                           ::SetConsoleMode(h, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
  return console;
}

bool ConsoleIsOwn() {
  // Started from the desktop, the program is the only one on the console
  // Windows made for it, which closes when it ends; from a prompt the
  // prompt is on it too.
  DWORD processes[2];
  return ::GetConsoleProcessList(processes, 2) == 1;
}

void WaitForKeyOnOwnConsole(const char* prompt) {
  if (!ConsoleIsOwn()) return;
  const HANDLE in = ::GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  if (in == INVALID_HANDLE_VALUE || !::GetConsoleMode(in, &mode)) return;
  std::fputs(prompt, stdout);
  std::fflush(stdout);
  ::FlushConsoleInputBuffer(in);
  (void)_getch();
}

}  // namespace os
