/*
 * Runs a program to its end for a test and returns its exit code and what it wrote, with standard
 * input empty and standard output captured or made to fail in a chosen way. RunProgram sets up
 * pipes and file actions, takes the argument and environment arrays from SpawnVectors, spawns,
 * drains both pipes and only then waits for the child. Two small readers fetch files as a whole or
 * by line.
 */
#include "run_program.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace testing_support {
namespace {

// Takes ownership of fd and closes it. End of file comes only once every copy of the pipe's write
// end is closed, so the parent must close its own first.
std::string Drain(int fd) {
  std::string s;
  char buf[65536];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) s.append(buf, static_cast<std::size_t>(n));
  ::close(fd);
  return s;
}

}  // namespace

// Inherited variables named in `changes` are dropped, then the entries with '=' are added.
// "LANG=C" thus replaces LANG, while a bare "LANG" removes it.
SpawnVectors::SpawnVectors(const std::string& program, const std::vector<std::string>& args,
                           const std::vector<std::string>& changes) {
  auto name_of = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
  for (char** e = environ; *e; ++e) {
    const std::string entry(*e);
    bool changed = false;
    for (const std::string& change : changes) changed |= name_of(change) == name_of(entry);
    if (!changed) env_strings_.push_back(entry);
  }
  for (const std::string& change : changes) {
    if (change.find('=') != std::string::npos) env_strings_.push_back(change);
  }
  arg_strings_.push_back(program);
  arg_strings_.insert(arg_strings_.end(), args.begin(), args.end());
  // Pointers are taken only after the string vectors are complete: a later push_back could move
  // the strings and leave them dangling. The arrays are valid only while this object lives.
  for (auto& a : arg_strings_) argv_.push_back(a.data());
  argv_.push_back(nullptr);
  for (auto& e : env_strings_) envp_.push_back(e.data());
  envp_.push_back(nullptr);
}

ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& cwd, const std::vector<std::string>& env, StandardOutput out) {
  int out_pipe[2], err_pipe[2];
  if (::pipe(out_pipe) != 0 || ::pipe(err_pipe) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child carries out these actions in the order they are added, before the program starts.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  switch (out) {
    case StandardOutput::kCaptured: posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1); break;
    case StandardOutput::kFullDisk:
      // Opening /dev/full succeeds, but each write to it fails with "no space left on device".
      posix_spawn_file_actions_addopen(&actions, 1, "/dev/full", O_WRONLY, 0);
      break;
    case StandardOutput::kClosed: posix_spawn_file_actions_addclose(&actions, 1); break;
    case StandardOutput::kReaderGone:
      // Closed before the program starts, so that its first write finds no
      // reader, whatever the timing.
      ::close(out_pipe[0]);
      out_pipe[0] = -1;
      posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
      break;
  }
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
  if (out_pipe[0] >= 0) posix_spawn_file_actions_addclose(&actions, out_pipe[0]);
  // Without the pipe as its output, the program must not hold it open either.
  if (out == StandardOutput::kFullDisk || out == StandardOutput::kClosed)
    posix_spawn_file_actions_addclose(&actions, out_pipe[1]);
  posix_spawn_file_actions_addclose(&actions, err_pipe[0]);
  const std::string dir = cwd.empty() ? std::string(DRAMOR_BINARY_DIR) : cwd;
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());

  SpawnVectors vectors(program, args, env);

  pid_t pid = -1;
  const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, vectors.argv(), vectors.envp());
  posix_spawn_file_actions_destroy(&actions);
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  ProgramResult result;
  // Both pipes are drained at once. Read one after the other, a program filling the second pipe
  // would block while the parent still waited on the first.
  std::thread err_reader([&] { result.err = Drain(err_pipe[0]); });
  if (out_pipe[0] >= 0) result.out = Drain(out_pipe[0]);
  err_reader.join();
  // After a failed spawn there is no child to wait for. The drains above still ran, ending at once
  // and closing the read ends.
  if (rc != 0) return result;
  int status = 0;
  ::waitpid(pid, &status, 0);
  // Death by a signal is reported as shells do: signal 9 gives 137.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

// A file that cannot be opened gives an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::vector<std::string> ReadLines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  // A final newline adds no empty line: "a\nb" and "a\nb\n" both give two lines.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace testing_support
