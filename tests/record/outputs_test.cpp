// The recorder's outputs when they cannot be written, or the run is cut
// short: the exit code, the one-line message, and what is left on disk (the
// outputs whole or not at all, the user's own files untouched).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <pty.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <thread>

#include "run_program.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;

const std::string kRecorder = DRAMOR_BINARY_DIR "/dramor-record";
const std::string kStreamingWavHeader = std::string("RIFF\xff\xff\xff\xff", 8) + "WAVEfmt ";

void WriteFile(const std::string& path, const std::string& text);

// A fixture file: "symlink:TARGET" makes a symbolic link, "fifo" a named
// pipe, anything else a file of that text.
void MakeFixture(const std::string& path, const std::string& text) {
  if (text.rfind("symlink:", 0) == 0) {
    fs::create_symlink(text.substr(8), path);
    return;
  }
  if (text == "fifo") {
    ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0) << path;
    return;
  }
  WriteFile(path, text);
}

// Reads a named pipe until its writer closes it.
class FifoReader {
 public:
  explicit FifoReader(const std::string& path) : path_(path) {
    thread_ = std::thread([this] {
      const int fd = ::open(path_.c_str(), O_RDONLY);
      if (fd < 0) return;
      char buf[65536];
      ssize_t n;
      while ((n = ::read(fd, buf, sizeof buf)) > 0) got_.append(buf, static_cast<std::size_t>(n));
      ::close(fd);
    });
  }
  // After the writer has ended: a writer that never came is stood in for,
  // so that the reader's open returns.
  std::string Finish() {
    const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
    thread_.join();
    return got_;
  }

 private:
  std::string path_, got_;
  std::thread thread_;
};

bool IsCharacterDevice(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

void WriteFile(const std::string& path, const std::string& text) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

// Every name below dir (dot files too), relative to it, sorted.
std::set<std::string> Listing(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    names.insert(e.path().lexically_relative(dir).string());
  return names;
}

bool HaveFfmpeg() { return fs::exists("/usr/bin/ffmpeg"); }

// Starts the recorder in `dir`, waits until `ready` holds (or 60 s), sends
// `signal` and returns the exit code and standard error.
testing_support::ProgramResult Interrupt(const std::string& dir, const std::vector<std::string>& args,
                                         int signal, const std::function<bool()>& ready) {
  const std::string err_path = dir + ".err";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  testing_support::SpawnVectors vectors(kRecorder, args, {});
  pid_t pid = -1;
  testing_support::ProgramResult r;
  if (::posix_spawn(&pid, kRecorder.c_str(), &actions, nullptr, vectors.argv(), vectors.envp()) != 0)
    return r;
  posix_spawn_file_actions_destroy(&actions);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!ready() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ::kill(pid, signal);
  int status = 0;
  ::waitpid(pid, &status, 0);
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.err = ReadFile(err_path);
  fs::remove(err_path);
  return r;
}

// The processes still working in dir (their current folder, as the
// recorder's workers and encoders have): none once the recorder has ended.
std::vector<std::string> ProcessesIn(const std::string& dir) {
  std::vector<std::string> found;
  std::error_code ec;
  const fs::path folder = fs::canonical(dir, ec);
  for (const auto& e : fs::directory_iterator("/proc", ec)) {
    const std::string pid = e.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code gone;
    if (fs::read_symlink(e.path() / "cwd", gone) == folder)
      found.push_back(pid + " " + ReadFile("/proc/" + pid + "/comm"));
  }
  return found;
}

// A temporary of the recorder in dir has grown past `bytes`.
std::function<bool()> TemporaryGrown(const std::string& dir, std::uintmax_t bytes) {
  return [dir, bytes] {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) {
      if (e.path().filename().string().rfind(".dramor-record-", 0) == 0 && e.file_size(ec) > bytes)
        return true;
    }
    return false;
  };
}

struct Case {
  const char* name;
  std::map<std::string, std::string> files;  // made in the folder first
  std::vector<std::string> args;             // "{}" stands for the folder
  int code;
  std::string message;                // in standard error ("" for none)
  std::set<std::string> left;         // every name in the folder afterwards
  std::vector<std::string> env = {};  // changes to the environment
  int signal = 0;                     // sent once the output is under way
  bool needs_ffmpeg = false;
  std::string out_starts = "";   // what standard output begins with
  std::string fifo_starts = "";  // what the named pipe "p" receives first
};

std::string Expand(std::string s, const std::string& dir) {
  for (std::size_t at; (at = s.find("{}")) != std::string::npos;) s.replace(at, 2, dir);
  return s;
}

TEST(RecorderOutputs, ExitCodesMessagesAndWhatIsLeft) {
  const std::string intro = ReadFile(DRAMOR_BINARY_DIR "/intro.GDM");
  const std::vector<Case> cases = {
      {"frames_dir_is_a_file",
       {{"f", "mine"}},
       {"--frames", "0-5", "--frames-dir", "f", "nosound"},
       1,
       "cannot write f: ",
       {"f"}},
      {"frames_dir_made_with_its_parents",
       {},
       {"--frames", "0-2", "--frames-dir", "new/sub", "nosound"},
       0,
       "",
       {"new", "new/sub", "new/sub/000000.raw", "new/sub/000001.raw", "new/sub/000002.raw"}},
      // The trace and the music given with them keep the files of their names.
      {"frames_beyond_the_end",
       {{"keep.trace", "old"}, {"keep.wav", "old"}},
       {"--trace", "keep.trace", "--wav", "keep.wav", "--frames", "3,900000", "--frames-dir", "f", "nosound"},
       1,
       "frame 900000 was asked for, but the show's last frame is ",
       {"f", "f/000003.raw", "keep.trace", "keep.wav"}},
      {"wav_in_a_missing_folder",
       {},
       {"--wav", "none/x.wav", "nosound"},
       1,
       "cannot write none/x.wav: No such file or directory",
       {}},
      // A name's control bytes are written out, never sent to the terminal.
      {"wav_named_with_control_bytes",
       {},
       {"--wav", "none\x1b[2J/x.wav", "nosound"},
       1,
       "cannot write none\\x1B[2J/x.wav: No such file or directory",
       {}},
      {"video_in_a_missing_folder",
       {},
       {"--video", "none/x.mp4", "nosound"},
       1,
       "cannot write none/x.mp4: No such file or directory",
       {},
       {},
       0,
       true},
      {"wav_to_standard_output",
       {},
       {"--wav", "-", "--keys", "100:esc", "sb16"},
       0,
       "",
       {},
       {},
       0,
       false,
       kStreamingWavHeader},
      {"wav_to_a_pipe",
       {},
       {"--wav", "/dev/stdout", "--keys", "100:esc", "sb16"},
       0,
       "",
       {},
       {},
       0,
       false,
       kStreamingWavHeader},
      {"trace_to_a_full_disk",
       {},
       {"--trace", "/dev/full", "nosound"},
       1,
       "cannot write /dev/full: No space left on device",
       {}},
      {"unknown_video_extension",
       {},
       {"--video", "v.avi", "nosound"},
       2,
       "unknown extension (use .mp4, .m4v, .mov, .mkv, .webm, .gif, .webp)",
       {}},
      {"no_video_extension", {}, {"--video", "vnoext", "nosound"}, 2, "unknown extension", {}},
      {"video_and_wav_the_same_file",
       {},
       {"--wav", "same.mp4", "--video", "same.mp4", "nosound"},
       1,
       "--wav and --video name the same file",
       {}},
      {"trace_and_wav_the_same_file",
       {},
       {"--trace", "s.x", "--wav", "./s.x", "nosound"},
       1,
       "--trace and --wav name the same file",
       {}},
      {"wav_onto_a_song_the_show_reads",
       {{"intro.GDM", intro}},
       {"--wav", "intro.GDM", "sb16"},
       1,
       "a file the show reads",
       {"intro.GDM"}},
      {"trace_onto_the_program_file",
       {},
       {"--trace", DRAMOR_BINARY_DIR "/dramor", "nosound"},
       1,
       "a file the show reads",
       {}},
      {"no_ffmpeg_leaves_old_files_alone",
       {{"old.trace", "old"}, {"old.wav", "old"}, {"old.mp4", "old"}},
       {"--trace", "old.trace", "--wav", "old.wav", "--video", "old.mp4", "sb16"},
       1,
       "no ffmpeg on PATH",
       {"old.trace", "old.wav", "old.mp4"},
       {"PATH=/nonexistent"}},
      // Devices and pipes are written in place: never renamed onto, never
      // removed. The device is reached through a link in the scratch folder,
      // so that a fault could replace only the link.
      {"wav_onto_a_device",
       {{"null", "symlink:/dev/null"}},
       {"--wav", "null", "--keys", "100:esc", "sb16"},
       0,
       "",
       {"null"}},
      {"trace_onto_a_device",
       {{"null", "symlink:/dev/null"}},
       {"--trace", "null", "nosound"},
       0,
       "",
       {"null"}},
      {"frames_dir_onto_a_device",
       {{"null", "symlink:/dev/null"}},
       {"--frames", "0", "--frames-dir", "null", "nosound"},
       1,
       "cannot write null: ",
       {"null"}},
      {"video_onto_a_device",
       {{"null.mp4", "symlink:/dev/null"}},
       {"--video", "null.mp4", "nosound"},
       1,
       "a video goes to a file, not a pipe or device",
       {"null.mp4"},
       {},
       0,
       true},
      {"wav_to_a_named_pipe",
       {{"p", "fifo"}},
       {"--wav", "p", "--keys", "100:esc", "sb16"},
       0,
       "",
       {"p"},
       {},
       0,
       false,
       "",
       kStreamingWavHeader},
      {"trace_onto_a_link_to_a_file",
       {{"real.trace", "old"}, {"link", "symlink:real.trace"}},
       {"--trace", "link", "--keys", "100:esc", "nosound"},
       0,
       "",
       {"real.trace", "link"}},
      {"interrupted_wav",
       {{"keep.wav", "old"}},
       {"--wav", "keep.wav", "sb16"},
       130,
       "",
       {"keep.wav"},
       {},
       SIGINT},
      {"terminated_wav",
       {{"keep.wav", "old"}},
       {"--wav", "keep.wav", "sb16"},
       143,
       "",
       {"keep.wav"},
       {},
       SIGTERM},
      {"interrupted_video",
       {{"keep.mp4", "old"}},
       {"--video", "keep.mp4", "sb16"},
       130,
       "",
       {"keep.mp4"},
       {},
       SIGINT,
       true},
      {"terminated_video",
       {{"keep.webm", "old"}},
       {"--video", "keep.webm", "sb16"},
       143,
       "",
       {"keep.webm"},
       {},
       SIGTERM,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needs_ffmpeg && !HaveFfmpeg()) continue;
    const std::string dir = testing_support::MakeScratchDir(std::string("record_outputs/") + c.name);
    for (const auto& [name, text] : c.files) MakeFixture(dir + "/" + name, text);
    std::unique_ptr<FifoReader> fifo;
    if (!c.fifo_starts.empty()) fifo = std::make_unique<FifoReader>(dir + "/p");
    std::vector<std::string> args;
    for (const std::string& a : c.args) args.push_back(Expand(a, dir));
    testing_support::ProgramResult r;
    if (c.signal)
      r = Interrupt(dir, args, c.signal, TemporaryGrown(dir, 64 * 1024));
    else
      r = testing_support::RunProgram(kRecorder, args, dir, c.env);
    EXPECT_EQ(r.exit_code, c.code) << r.err;
    // Every worker and encoder ends with the recorder.
    if (c.signal) {
      EXPECT_EQ(ProcessesIn(dir), std::vector<std::string>{});
    }
    if (c.message.empty()) {
      EXPECT_EQ(r.err.find("dramor-record:"), std::string::npos) << r.err;
    } else {
      EXPECT_EQ(r.err.rfind("dramor-record: ", 0), 0u) << r.err;
      EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1 + (c.code == 2 ? 2 : 0)) << r.err;
    }
    const std::string piped = fifo ? fifo->Finish() : "";
    EXPECT_EQ(Listing(dir), c.left);
    for (const auto& [name, text] : c.files) {
      if (text.rfind("symlink:", 0) == 0) {
        EXPECT_TRUE(fs::is_symlink(dir + "/" + name)) << name << " is still the link";
      } else if (text == "fifo") {
        EXPECT_TRUE(fs::is_fifo(dir + "/" + name)) << name << " is still the pipe";
      } else if (name == "real.trace") {
        EXPECT_NE(ReadFile(dir + "/" + name).find(" Exit 0"), std::string::npos)
            << "the trace went through the link";
      } else {
        EXPECT_EQ(ReadFile(dir + "/" + name), text) << name;
      }
    }
    if (!c.fifo_starts.empty()) {
      EXPECT_EQ(piped.substr(0, c.fifo_starts.size()), c.fifo_starts);
    }
    ASSERT_TRUE(IsCharacterDevice("/dev/null")) << "the system's /dev/null is untouched";
    if (!c.out_starts.empty()) {
      EXPECT_EQ(r.out.substr(0, c.out_starts.size()), c.out_starts);
      EXPECT_GT(r.out.size(), 44u + 48000u * 4 / 10) << "the samples follow the header";
    }
  }
}

// A disk that fills up part way: a small tmpfs, where the system lets the
// test mount one (root outside a container).
// The message names the user's file, never a temporary (for a video, its
// music's or one of its parts').
TEST(RecorderOutputs, AFullDiskEndsTheRecordingAndKeepsTheOldFile) {
  struct Case {
    const char* name;
    const char* size;
    std::vector<std::string> args;
  };
  for (const Case& c : {Case{"old.wav", "1m", {"--wav", "old.wav", "sb16"}},
                        Case{"old.mp4", "1m", {"--video", "old.mp4", "sb16"}}}) {
    SCOPED_TRACE(c.name);
    if (std::string(c.name).find(".m") != std::string::npos && !HaveFfmpeg()) continue;
    const std::string dir =
        testing_support::MakeScratchDir(std::string("record_outputs/full_disk_") + c.name);
    if (::mount("tmpfs", dir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                (std::string("size=") + c.size).c_str()) != 0)
      GTEST_SKIP() << "cannot mount a small tmpfs here: " << std::strerror(errno);
    WriteFile(dir + "/" + c.name, "old");
    const auto r = testing_support::RunProgram(kRecorder, c.args, dir);
    const std::set<std::string> left = Listing(dir);
    const std::string old = ReadFile(dir + "/" + c.name);
    ::umount(dir.c_str());
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, std::string("dramor-record: cannot write ") + c.name + ": No space left on device\n");
    EXPECT_EQ(left, std::set<std::string>{c.name});
    EXPECT_EQ(old, "old");
  }
}

// Links planted in the frames folder in the place of frames: to a file
// beside the folder (read-only), to a file in another folder by its full
// path, to the font the show reads, and to a file on another filesystem.
// Each link is replaced by its frame, and what it pointed to stays as it was.
TEST(RecorderOutputs, FramesReplaceLinksPlantedInTheirFolder) {
  const std::string dir = testing_support::MakeScratchDir("record_outputs/planted_links");
  const std::string other = testing_support::MakeScratchDir("record_outputs/planted_links_other");
  const std::string font = ReadFile(DRAMOR_SOURCE_DIR "/data/fnt.dat");
  WriteFile(dir + "/victimA.txt", "A");
  ::chmod((dir + "/victimA.txt").c_str(), 0444);
  WriteFile(other + "/victimB.txt", "B");
  WriteFile(dir + "/fnt.dat", font);
  // /dev/shm is a filesystem of its own on a Linux system.
  const std::string elsewhere = "/dev/shm/dramor-planted-" + std::to_string(::getpid());
  WriteFile(elsewhere, "C");
  struct Planted {
    const char* frame;
    std::string target, file, text;
  };
  for (const char* kind : {"raw", "png"}) {
    SCOPED_TRACE(kind);
    const std::string ext = std::string(".") + kind;
    const std::vector<Planted> planted = {
        {"000100", "../victimA.txt", dir + "/victimA.txt", "A"},
        {"000101", other + "/victimB.txt", other + "/victimB.txt", "B"},
        {"000102", "../fnt.dat", dir + "/fnt.dat", font},
        {"000103", elsewhere, elsewhere, "C"},
    };
    fs::remove_all(dir + "/fr");
    fs::create_directory(dir + "/fr");
    for (const Planted& p : planted) fs::create_symlink(p.target, dir + "/fr/" + p.frame + ext);
    std::vector<std::string> args = {"--frames", "100-104", "--frames-dir", "fr", "nosound"};
    if (ext == ".png") args.insert(args.begin(), "--png");
    const auto r = testing_support::RunProgram(kRecorder, args, dir);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    for (const Planted& p : planted) {
      const std::string frame = dir + "/fr/" + p.frame + ext;
      EXPECT_FALSE(fs::is_symlink(frame)) << frame;
      if (ext == ".raw") {
        EXPECT_EQ(fs::file_size(frame), 64768u) << frame;
      } else {
        EXPECT_EQ(ReadFile(frame).substr(0, 4), "\x89PNG") << frame;
      }
      EXPECT_EQ(ReadFile(p.file), p.text) << p.file;
    }
    EXPECT_EQ(fs::status(dir + "/victimA.txt").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  }
  fs::remove(elsewhere);
}

// The recorder run from a folder whose path is longer than the system tells
// a program of its own path (4095 bytes): it runs as one without a dramor
// beside it, on the data files of the current folder, and writes its trace.
TEST(RecorderOutputs, ALongOwnPathStillRecords) {
  const std::string dir = testing_support::MakeScratchDir("record_outputs/long_path");
  // Made a step at a time from a descriptor: no single path names it whole.
  int at = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(at, 0);
  const std::string step(250, 'd');
  std::size_t length = dir.size();
  while (length <= 4200) {
    ASSERT_EQ(::mkdirat(at, step.c_str(), 0755), 0) << std::strerror(errno);
    const int next = ::openat(at, step.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(at);
    ASSERT_GE(next, 0);
    at = next;
    length += 1 + step.size();
  }
  const std::vector<std::string> files = {"fnt.dat",   "i01.das",    "g01.das",  "pic.dat",
                                          "intro.GDM", "resten.GDM", "blaha.GDM"};
  ASSERT_EQ(::linkat(AT_FDCWD, kRecorder.c_str(), at, "dramor-record", 0), 0) << std::strerror(errno);
  for (const std::string& f : files) {
    const std::string from = std::string(DRAMOR_BINARY_DIR) + "/" + f;
    ASSERT_EQ(::linkat(AT_FDCWD, from.c_str(), at, f.c_str(), 0), 0) << f << ": " << std::strerror(errno);
  }
  const std::string err = dir + "/err.txt";
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (null < 0 || e < 0 || ::fchdir(at) != 0) ::_exit(126);
    ::dup2(null, 1);
    ::dup2(e, 2);
    ::execl("./dramor-record", "dramor-record", "--trace", "trace.txt", "--keys", "100:esc", "nosound",
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status) << ": " << ReadFile(err);
  EXPECT_EQ(WEXITSTATUS(status), 0) << ReadFile(err);
  // (A sanitizer's own warning that it cannot name the program may be there.)
  EXPECT_EQ(ReadFile(err).find("dramor-record:"), std::string::npos) << ReadFile(err);
  const int trace = ::openat(at, "trace.txt", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(trace, 0);
  std::string text;
  char buf[65536];
  for (ssize_t n; (n = ::read(trace, buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
  ::close(trace);
  ::close(at);
  EXPECT_NE(text.find(" Exit 0"), std::string::npos) << text.substr(0, 200);
}

// The recorder on a terminal (a pseudo-terminal for all three streams):
// what the terminal received, and the exit code.
std::pair<std::string, int> OnATerminal(const std::string& dir, const std::vector<std::string>& args) {
  testing_support::SpawnVectors vectors(kRecorder, args, {});
  int master = -1;
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    if (::chdir(dir.c_str()) == 0) ::execve(kRecorder.c_str(), vectors.argv(), vectors.envp());
    ::_exit(127);
  }
  std::string got;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(master, buf, sizeof buf)) > 0) got.append(buf, static_cast<std::size_t>(n));
  ::close(master);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return {got, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// A progress line on a terminal, redrawn in place and cleared at the end;
// none with --quiet (and none when standard error is not a terminal: every
// case above reads a single message line).
TEST(RecorderOutputs, ProgressLineOnATerminalOnly) {
  const std::string dir = testing_support::MakeScratchDir("record_outputs/progress");
  const auto [shown, code] = OnATerminal(dir, {"--frames", "all", "--frames-dir", "f", "nosound"});
  EXPECT_EQ(code, 0);
  // The scene where the line is drawn (the title passes in a blink).
  EXPECT_NE(shown.find("\rCurveScroller  "), std::string::npos) << shown;
  EXPECT_NE(shown.find(" fps"), std::string::npos) << shown;
  EXPECT_NE(shown.find(" left"), std::string::npos) << shown;
  // Virtual time against the show's length, measured before the run.
  EXPECT_NE(shown.find(" / "), std::string::npos) << shown;
  EXPECT_NE(shown.find("\r\x1b[K"), std::string::npos) << "cleared at the end";
  // The line's own measure of the show's length changes nothing it captures.
  const auto unseen = testing_support::RunProgram(
      kRecorder, {"--frames", "0,1000,3000", "--frames-dir", "g", "nosound"}, dir);
  ASSERT_EQ(unseen.exit_code, 0) << unseen.err;
  for (const char* frame : {"/000000.raw", "/001000.raw", "/003000.raw"}) {
    EXPECT_EQ(ReadFile(dir + "/f" + frame), ReadFile(dir + "/g" + frame)) << frame;
  }
  const auto [quiet, quiet_code] =
      OnATerminal(dir, {"--quiet", "--frames", "all", "--frames-dir", "f", "nosound"});
  EXPECT_EQ(quiet_code, 0);
  EXPECT_EQ(quiet.find(" fps"), std::string::npos) << quiet;
}

}  // namespace
