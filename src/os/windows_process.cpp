#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <string>

#include "os/files.h"
#include "os/process.h"

namespace os {
namespace {

std::wstring Wide(const std::string& utf8) {
  const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
  return wide;
}

// One argument as the C library's command-line parser reads it back: quoted
// when it has blanks or quotes (or is empty), a quote escaped by a
// backslash, and the backslashes before a quote doubled.
void AppendQuoted(std::wstring& line, const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += arg;
    return;
  }
  line += L'"';
  std::size_t backslashes = 0;
  for (const wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

HANDLE Inheritable(HANDLE h) {
  HANDLE copy = nullptr;
  if (h == nullptr || h == INVALID_HANDLE_VALUE ||
      !::DuplicateHandle(::GetCurrentProcess(), h, ::GetCurrentProcess(), &copy, 0, TRUE,
                         DUPLICATE_SAME_ACCESS))
    return nullptr;
  return copy;
}

}  // namespace

bool MakePipe(int fds[2], std::size_t buffer_bytes) {
  HANDLE read_end = nullptr, write_end = nullptr;
  if (!::CreatePipe(&read_end, &write_end, nullptr, static_cast<DWORD>(buffer_bytes))) {
    errno = EMFILE;
    return false;
  }
  fds[0] = ::_open_osfhandle(reinterpret_cast<intptr_t>(read_end), _O_RDONLY | _O_BINARY);
  fds[1] = ::_open_osfhandle(reinterpret_cast<intptr_t>(write_end), _O_WRONLY | _O_BINARY);
  return fds[0] >= 0 && fds[1] >= 0;
}

Child Spawn(const std::vector<std::string>& argv, int stdin_fd, std::string& error) {
  std::wstring line;
  for (const std::string& a : argv) {
    if (!line.empty()) line += L' ';
    AppendQuoted(line, Wide(a));
  }
  // The child gets exactly its three standard handles: copies that it
  // inherits, made for it and closed here once it has them.
  HANDLE in = nullptr;
  if (stdin_fd >= 0) {
    in = Inheritable(reinterpret_cast<HANDLE>(::_get_osfhandle(stdin_fd)));
  } else {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    in = ::CreateFileA(NullDevice(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                       OPEN_EXISTING, 0, nullptr);
    if (in == INVALID_HANDLE_VALUE) in = nullptr;
  }
  HANDLE out = Inheritable(::GetStdHandle(STD_OUTPUT_HANDLE));
  HANDLE err = Inheritable(::GetStdHandle(STD_ERROR_HANDLE));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION info{};
  // A group of its own: Ctrl+C reaches the recorder, which stops the child
  // before it could finish a file.
  const BOOL started = ::CreateProcessW(Wide(argv[0]).c_str(), line.data(), nullptr, nullptr, TRUE,
                                        CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &startup, &info);
  const DWORD why = ::GetLastError();
  for (HANDLE h : {in, out, err}) {
    if (h != nullptr) ::CloseHandle(h);
  }
  if (!started) {
    error = "error " + std::to_string(why);
    return {};
  }
  ::CloseHandle(info.hThread);
  return Child{static_cast<intptr_t>(info.dwProcessId), reinterpret_cast<intptr_t>(info.hProcess)};
}

int WaitFor(Child& child) {
  if (child.id == 0) return -1;
  const HANDLE process = reinterpret_cast<HANDLE>(child.handle);
  ::WaitForSingleObject(process, INFINITE);
  DWORD code = 0;
  const bool known = ::GetExitCodeProcess(process, &code);
  ::CloseHandle(process);
  child = {};
  return known ? static_cast<int>(code) : -1;
}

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
