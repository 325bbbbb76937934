#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <string>

#include "os/files.h"
#include "os/process.h"

namespace os {

namespace {

// Every child tied to this program is in this job, which ends them all when
// its last handle (this program's) closes; what they start joins it too.
HANDLE job = nullptr;

}  // namespace

void TieToThisProcess(const Child& child) {
  if (child.id == 0) return;
  if (job == nullptr) {
    job = ::CreateJobObjectW(nullptr, nullptr);
    if (job == nullptr) return;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    ::SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
  }
  // Where this program is itself in a job that takes no other, the child
  // stays in that one; it still ends when stopped one by one.
  ::AssignProcessToJobObject(job, reinterpret_cast<HANDLE>(child.handle));
}

void StopDescendants() {
  if (job == nullptr) return;
  ::TerminateJobObject(job, 1);
  for (int wait = 0; wait < 100; ++wait) {
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting{};
    if (!::QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &accounting, sizeof accounting,
                                     nullptr) ||
        accounting.ActiveProcesses == 0)
      return;
    ::Sleep(10);
  }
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
