#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <string>

#include "os/files.h"
#include "os/process.h"

namespace os {

void Kill(Child& child) {
  if (child.id == 0) return;
  const HANDLE process = reinterpret_cast<HANDLE>(child.handle);
  ::TerminateProcess(process, 1);
  ::WaitForSingleObject(process, INFINITE);
  ::CloseHandle(process);
  child = {};
}

void Stop(const Child& child, bool /*gently*/) {
  if (child.id != 0) ::TerminateProcess(reinterpret_cast<HANDLE>(child.handle), 1);
}

void Reap(Child& child) {
  if (child.id == 0) return;
  const HANDLE process = reinterpret_cast<HANDLE>(child.handle);
  ::WaitForSingleObject(process, INFINITE);
  ::CloseHandle(process);
  child = {};
}

std::string ProgramFileName(const std::string& name) { return name + ".exe"; }

char PathListSeparator() { return ';'; }

// A file's right to be run is its name's (.exe) here.
bool Runnable(const std::string& file) {
  struct stat st;
  return ::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace os
