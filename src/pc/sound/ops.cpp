// The emulated PC's ten sound operations over the one engine. A failure
// never stops the show: the operation answers a nonzero status and says what
// failed in one line on standard error, and the show goes on without music.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "os/files.h"
#include "pc/files.h"
#include "pc/host.h"
#include "pc/pc.h"
#include "pc/sound/driver_file.h"
#include "pc/sound/engine.h"

namespace sound {
namespace {

constexpr uint16_t kOk = 0;
constexpr uint16_t kNoDriver = 1;
constexpr uint16_t kNoModule = 2;
constexpr uint16_t kNoOutput = 3;

// Whether host::AudioOpen was called and AudioClose is still owed (show's
// thread only). The device stays open from the first song to the end.
bool audio_open = false;

// What was said in this run. A driver file or a device that fails for one
// song fails again for the next; the user hears of it once.
std::set<std::string> complaints;

void Complain(const std::string& what) {
  if (complaints.insert(what).second) pc::ReportNoMusic(what);
}

// The whole driver file, or nothing when it cannot be read or is too large.
std::optional<std::vector<uint8_t>> ReadSmallFile(const std::string& path) {
  // Without blocking: a named pipe is refused below, not waited on.
  const int fd = os::OpenForReading(path);
  if (fd < 0) return std::nullopt;
  struct stat st;
  std::optional<std::vector<uint8_t>> bytes;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0 &&
      static_cast<uint64_t>(st.st_size) <= kMaxDriverFileBytes) {
    std::vector<uint8_t> data(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    while (got < data.size()) {
      const ssize_t n = ::read(fd, data.data() + got, data.size() - got);
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    if (got == data.size()) bytes = std::move(data);
  }
  ::close(fd);
  return bytes;
}

// A descriptor closed with its last owner.
struct Descriptor {
  explicit Descriptor(int d) : fd(d) {}
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int fd;
};

// length bytes from offset, fewer at the file's end (a file cut since its
// size was taken); "" or why not.
std::string ReadAt(int fd, int64_t offset, int64_t length, std::vector<uint8_t>& bytes,
                   const std::atomic<bool>& cancelled) {
  if (fd < 0) return "cannot be read";
  bytes.resize(static_cast<std::size_t>(length));
  std::size_t got = 0;
  // In pieces, so that a slow file system lets the program end meanwhile.
  constexpr std::size_t kPiece = 1 << 20;
  while (got < bytes.size() && !cancelled) {
    const int64_t n = os::ReadAt(fd, bytes.data() + got, std::min(kPiece, bytes.size() - got),
                                 offset + static_cast<int64_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return "cannot be read";
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  return "";
}

}  // namespace

Engine& TheEngine() {
  static Engine engine;
  return engine;
}

void Pull(float* out, std::size_t frames, Loading loading) { TheEngine().Pull(out, frames, loading); }

void Shutdown() {
  TheEngine().EndPlayback();
  // Closing waits for the audio thread's last Pull.
  if (audio_open) host::AudioClose();
  audio_open = false;
  TheEngine().Reset();
  complaints.clear();
}

}  // namespace sound

namespace pc {

void ReportNoMusic(std::string_view what) {
  std::string line = "dramor: no music: ";
  line += what;
  host::WriteMessage(line);
}

uint16_t DriverLoad(std::string_view file, int32_t offset, uint8_t, uint16_t, uint16_t& port, uint8_t& irq,
                    uint8_t& dma) {
  Trace("DriverLoad " + std::string(file));
  const std::string name(file);
  const std::optional<std::string> path = FindDataFile(file);
  std::optional<std::vector<uint8_t>> bytes;
  if (path) bytes = sound::ReadSmallFile(*path);
  if (!bytes || offset < 0 || static_cast<std::size_t>(offset) > bytes->size()) {
    sound::Complain("cannot read driver file \"" + name + "\"");
    return sound::kNoDriver;
  }
  const sound::DriverFileResult result =
      sound::ParseDriverFile(std::span<const uint8_t>(*bytes).subspan(static_cast<std::size_t>(offset)));
  if (!result.profile) {
    sound::Complain("driver file \"" + name + "\" " + result.error);
    return sound::kNoDriver;
  }
  sound::TheEngine().SetDriver(*result.profile);
  port = result.profile->port;
  irq = result.profile->irq;
  dma = result.profile->dma;
  return sound::kOk;
}

bool ExpandedMemoryPresent() {
  Trace("ExpandedMemoryPresent");
  // The module lives in ordinary memory; there is no expanded memory to offer.
  return false;
}

uint16_t ModuleLoad(File& song, int32_t offset, uint16_t&, uint8_t (&header)[kModuleHeaderBytes]) {
  Trace("ModuleLoad");
  const int64_t size = song.Size();
  const int64_t length = offset >= 0 && offset <= size ? size - offset : 0;
  std::fill(std::begin(header), std::end(header), uint8_t{0});
  const std::string name = song.Name();
  if (offset < 0 || length > sound::kMaxModuleBytes) {
    sound::Complain("cannot load module \"" + name + "\": too large");
    return sound::kNoModule;
  }
  // The show judges the song by its head; the rest is read and parsed
  // beside it, so that no file, however large or slow, holds the show.
  sound::ModuleSource source;
  source.size = length;
  source.head.resize(static_cast<std::size_t>(std::min<int64_t>(length, sound::Engine::HeadBytes())));
  song.Seek(offset);
  // Read falls short only at the file's end (a file cut since Size).
  source.head.resize(song.Read(source.head.data(), source.head.size()));
  std::copy_n(source.head.begin(), std::min(source.head.size(), kModuleHeaderBytes), header);
  auto descriptor = std::make_shared<sound::Descriptor>(song.Duplicate());
  source.read = [descriptor, offset, length](std::vector<uint8_t>& bytes,
                                             const std::atomic<bool>& cancelled) {
    return sound::ReadAt(descriptor->fd, offset, length, bytes, cancelled);
  };
  source.refused = [name](const std::string& why) {
    pc::ReportNoMusic("cannot load module \"" + name + "\": " + why);
  };
  const std::string error = sound::TheEngine().LoadModuleBeside(std::move(source));
  if (!error.empty()) {
    sound::Complain("cannot load module \"" + name + "\": " + error);
    return sound::kNoModule;
  }
  return sound::kOk;
}

uint16_t OutputBegin(uint8_t channels, uint8_t) {
  Trace("OutputBegin " + std::to_string(channels));
  if (!sound::TheEngine().BeginOutput(channels)) {
    sound::Complain("no driver or module loaded");
    return sound::kNoOutput;
  }
  // The host has said why when it has no device.
  sound::audio_open = true;
  if (!host::AudioOpen()) {
    sound::TheEngine().EndOutput();
    return sound::kNoOutput;
  }
  return sound::kOk;
}

void PlaybackBegin() {
  Trace("PlaybackBegin");
  sound::TheEngine().BeginPlayback();
}

void PlaybackVolume(uint8_t volume) {
  Trace("PlaybackVolume " + std::to_string(volume));
  sound::TheEngine().SetVolume(volume);
}

void PlaybackEnd() {
  Trace("PlaybackEnd");
  sound::TheEngine().EndPlayback();
}

void OutputEnd() {
  Trace("OutputEnd");
  // The device stays open, pulling silence, for the next song.
  sound::TheEngine().EndOutput();
}

void ModuleFree() {
  Trace("ModuleFree");
  sound::TheEngine().FreeModule();
}

void DriverFree() {
  Trace("DriverFree");
  sound::TheEngine().FreeDriver();
}

}  // namespace pc
