#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include "os/files.h"
#include "os/process.h"
#include "outputs.h"
#include "processes.h"

namespace record {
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

HANDLE StandardHandle(int fd, DWORD which) {
  return fd >= 0 ? reinterpret_cast<HANDLE>(::_get_osfhandle(fd)) : ::GetStdHandle(which);
}

// A child inherits every inheritable handle that exists while it starts:
// one start at a time, so that no other child's copies reach it (a pipe's
// writer held by the wrong process would never let its reader end).
std::mutex starting;
// The processes started and not yet waited for, by id.
std::map<pid_t, HANDLE> started;

bool ExitedZero(HANDLE process) {
  DWORD code = 1;
  return ::GetExitCodeProcess(process, &code) && code == 0;
}

}  // namespace

pid_t Spawn(const std::vector<std::string>& argv, const Streams& streams) {
  std::wstring line;
  for (const std::string& a : argv) {
    if (!line.empty()) line += L' ';
    AppendQuoted(line, Wide(a));
  }
  const std::lock_guard<std::mutex> lock(starting);
  // The child gets exactly its three standard handles: copies that it
  // inherits, made for it and closed here once it has them.
  HANDLE in = nullptr;
  if (streams.in >= 0) {
    in = Inheritable(StandardHandle(streams.in, STD_INPUT_HANDLE));
  } else {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    in = ::CreateFileA(os::NullDevice(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                       OPEN_EXISTING, 0, nullptr);
    if (in == INVALID_HANDLE_VALUE) in = nullptr;
  }
  HANDLE out = Inheritable(StandardHandle(streams.out, STD_OUTPUT_HANDLE));
  HANDLE err = Inheritable(StandardHandle(streams.err, STD_ERROR_HANDLE));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION info{};
  // A group of its own: Ctrl+C reaches the recorder, which stops the child
  // before it could finish a file. Suspended until it is tied to the
  // recorder, so that nothing it starts escapes.
  const BOOL ok =
      ::CreateProcessW(Wide(argv[0]).c_str(), line.data(), nullptr, nullptr, TRUE,
                       CREATE_NEW_PROCESS_GROUP | CREATE_SUSPENDED, nullptr, nullptr, &startup, &info);
  for (HANDLE h : {in, out, err}) {
    if (h != nullptr) ::CloseHandle(h);
  }
  if (!ok) return -1;
  const os::Child child{static_cast<intptr_t>(info.dwProcessId), reinterpret_cast<intptr_t>(info.hProcess)};
  os::TieToThisProcess(child);
  AddChild(child);
  started[static_cast<pid_t>(info.dwProcessId)] = info.hProcess;
  ::ResumeThread(info.hThread);
  ::CloseHandle(info.hThread);
  return static_cast<pid_t>(info.dwProcessId);
}

bool Succeeded(pid_t pid) {
  HANDLE process = nullptr;
  {
    const std::lock_guard<std::mutex> lock(starting);
    const auto found = started.find(pid);
    if (found == started.end()) return false;
    process = found->second;
  }
  ::WaitForSingleObject(process, INFINITE);
  const bool ok = ExitedZero(process);
  const std::lock_guard<std::mutex> lock(starting);
  RemoveChild(os::Child{pid, 0});
  started.erase(pid);
  ::CloseHandle(process);
  return ok;
}

bool MakePipe(int fds[2], std::size_t buffer_bytes) {
  return ::_pipe(fds, static_cast<unsigned>(buffer_bytes > 0 ? buffer_bytes : 1 << 16),
                 _O_BINARY | _O_NOINHERIT) == 0;
}

int MessageFile() {
  // Removed by the system as the last handle of it closes.
  wchar_t folder[MAX_PATH + 1], name[MAX_PATH + 1];
  if (::GetTempPathW(MAX_PATH + 1, folder) == 0 || ::GetTempFileNameW(folder, L"dmr", 0, name) == 0)
    return -1;
  const HANDLE h = ::CreateFileW(
      name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (h == INVALID_HANDLE_VALUE) return -1;
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDWR | _O_BINARY);
  if (fd < 0) ::CloseHandle(h);
  return fd;
}

std::string ReadMessages(int fd) {
  std::string text;
  char buffer[4096];
  int64_t n, at = 0;
  while ((n = os::ReadAt(fd, buffer, sizeof buffer, at)) > 0) {
    text.append(buffer, static_cast<std::size_t>(n));
    at += n;
  }
  return text;
}

int UsableProcessors() {
  DWORD_PTR process = 0, system = 0;
  if (::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) && process != 0)
    return std::popcount(static_cast<uint64_t>(process));
  return 1;
}

}  // namespace record
