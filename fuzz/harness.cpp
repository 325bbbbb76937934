/*
 * Gives loader code its input as real files and runs it as the show, turning its end into an exit
 * code. The input is written into a temporary folder that is also the current directory, made on
 * first use and removed at exit. RunAsShow hands its body to the host through one global, so runs
 * must not nest or overlap.
 */
#include "harness.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "screen/pages.h"

namespace fuzz {
namespace {

std::function<void()> current_body;

void Trampoline() { current_body(); }

void RemoveWorkFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(WorkFolder(), ignored);
}

}  // namespace

const std::string& WorkFolder() {
  static const std::string folder = [] {
    const char* tmp = std::getenv("TMPDIR");
    // mkdtemp overwrites the six X in place, so the path has to be a writable string. An empty
    // TMPDIR counts as unset.
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/dramor-fuzz-XXXXXX";
    if (!::mkdtemp(pattern.data()) || ::chdir(pattern.c_str()) != 0) {
      std::perror("dramor fuzz: work folder");
      std::abort();
    }
    return pattern;
  }();
  // Registered after `folder` is built: exit work runs in reverse order, so the handler still
  // finds the string alive.
  static const bool registered = (std::atexit(RemoveWorkFolder), true);
  (void)registered;
  return folder;
}

void WriteInput(std::string_view name, const uint8_t* data, std::size_t size) {
  const std::string path = WorkFolder() + "/" + std::string(name);
  // Truncating keeps the tail of a longer earlier input out of a shorter one.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (!out) {
    std::perror("dramor fuzz: writing the input");
    std::abort();
  }
}

void WriteInput(std::string_view name, std::string_view bytes) {
  WriteInput(name, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

void CopyShowFile(std::string_view name) {
  const std::filesystem::path from = std::filesystem::path(DRAMOR_SOURCE_DIR) / "data" / name;
  std::ifstream in(from, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A file that did not open has failed without reaching its end, and stops the process here; an
  // empty one passes.
  if (!in.good() && !in.eof()) {
    std::fprintf(stderr, "dramor fuzz: cannot read %s\n", from.c_str());
    std::abort();
  }
  WriteInput(name, bytes);
}

int RunAsShow(const std::function<void()>& body, vhost::Options options) {
  WorkFolder();
  options.keep_trace = false;
  current_body = body;
  const int code = vhost::Run(options, &Trampoline);
  // Drops the body's captures, which may refer to the caller's locals.
  current_body = nullptr;
  return code;
}

void EnsurePages() {
  if (screen::EffectPage) return;
  // Cleared as the show clears them right after taking them.
  RunAsShow([] {
    screen::AllocatePages();
    for (screen::ScreenPage page : {screen::EffectPage, screen::FontPage, screen::ComposePage})
      screen::ClearPage(page, 0);
  });
}

std::vector<uint8_t> TinyModule() {
  constexpr std::size_t kSampleWords = 32;
  // Title, 31 sample headers, order count and table, tag, one pattern and the sample: 1084 + 1024
  // + 64 = 2172 bytes.
  std::vector<uint8_t> m(20 + 31 * 30 + 2 + 128 + 4 + 64 * 4 * 4 + kSampleWords * 2, 0);
  std::memcpy(m.data(), "dramor fuzz", 11);
  uint8_t* sample = m.data() + 20;
  sample[22] = 0;
  sample[23] = kSampleWords;  // length in words, big-endian
  sample[25] = 64;            // volume
  sample[29] = kSampleWords;  // loop over the whole sample
  uint8_t* song = m.data() + 20 + 31 * 30;
  song[0] = 1;  // one order
  song[1] = 127;
  std::memcpy(song + 2 + 128, "M.K.", 4);
  uint8_t* pattern = song + 2 + 128 + 4;
  // Row 0: sample 1 at period 428 (C-2) on all four channels.
  for (int ch = 0; ch < 4; ++ch) {
    uint8_t* cell = pattern + ch * 4;
    // The period is 0x1AC = 428; the sample number is split over the high halves of bytes 0 and 2,
    // here 0 and 1.
    cell[0] = 0x01;
    cell[1] = 0xAC;
    cell[2] = 0x10;
  }
  uint8_t* data = pattern + 64 * 4 * 4;
  for (std::size_t i = 0; i < kSampleWords * 2; ++i)
    data[i] = static_cast<uint8_t>(i < kSampleWords ? 100 : -100);
  return m;
}

void Quiet() {
  // Text already buffered must leave before the descriptor changes, or it would go to /dev/null
  // too.
  std::fflush(stdout);
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null >= 0) {
    ::dup2(null, STDOUT_FILENO);
    ::close(null);
  }
}

}  // namespace fuzz
