// The sound engine: plays one module over libopenmpt in the character of the
// chosen card (its rate, interpolation, bits and channels) and hands the
// result to the host at pc::kAudioRate in stereo.
//
// Threading: the operations and the queries come from one thread (the
// show's), Pull from one thread at a time (the host's audio thread, or the
// show's own on the virtual host). The two sides meet only to hand over
// changes: an operation records its change and returns, and the next Pull
// applies every change in order before it renders, so an operation never
// waits for rendering, however fast a device pulls. What a change replaces
// (a module, a converter) goes back to the operations' side to be freed:
// Pull never allocates or frees. Only Reset waits for a Pull to finish.
//
// What takes longer than a song call may (reading and parsing a module,
// building a converter's kernels) runs on a loader thread; the change waits
// in line until its work is done. A Pull that may wait (Loading::kAwait, a
// host pulling on the show's own thread) waits for it, so the samples do not
// depend on how long a load takes; one that may not (a device's thread)
// renders silence until then, and starts the song as far into itself as
// the wait lasted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pc/host.h"
#include "pc/sound/loader.h"
#include "pc/sound/profile.h"
#include "pc/sound/resampler.h"

struct openmpt_module;

namespace sound {

// Songs are a few hundred kilobytes; a file past this is not one.
inline constexpr int64_t kMaxModuleBytes = 64LL << 20;

// What a Pull does about a change whose work is still under way.
enum class Loading { kSilent, kAwait };

// A module to be read and parsed beside the show's thread.
struct ModuleSource {
  // Its first bytes, read on the show's thread: Engine::HeadBytes(), or all
  // of a shorter module.
  std::vector<uint8_t> head;
  // Its whole length in bytes.
  int64_t size = 0;
  // On the loader's thread: the whole module into bytes; "" or why it could
  // not be read. cancelled asks it to give up.
  std::function<std::string(std::vector<uint8_t>& bytes, const std::atomic<bool>& cancelled)> read;
  // On the loader's thread: the head promised a module, but it did not load,
  // for this reason.
  std::function<void(const std::string& why)> refused;
};

class Engine {
 public:
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The card to sound like; replaces any earlier one.
  void SetDriver(const Profile& profile);
  // Loads a module (any format libopenmpt reads) to repeat forever; "" on
  // success, else why it did not load.
  std::string LoadModule(std::span<const uint8_t> bytes);
  // As LoadModule, but returns at once, judging by the module's head alone:
  // "" when it is the start of a module libopenmpt reads (the rest is read
  // and parsed on the loader's thread), else why not (nothing is loaded).
  std::string LoadModuleBeside(ModuleSource source);
  // How much of a module's start LoadModuleBeside judges it by.
  static std::size_t HeadBytes();
  // Starts output for a module of this many channels; false without a driver
  // or a module.
  bool BeginOutput(int channels);
  // From the song's start.
  void BeginPlayback();
  // 0 silence, 64 full; above 64 counts as 64. Applied to the card's
  // samples as they are mixed, so it is heard from the next block pulled
  // (one Pull, or Resampler::kMaxBlock frames of a longer one) and fully
  // after the converter's filter (2 * Resampler::kHalfTaps card
  // frames, under 3 ms): a click-free step.
  void SetVolume(uint8_t volume);
  void EndPlayback();
  void EndOutput();
  void FreeModule();
  void FreeDriver();
  // Everything at once, in the order above.
  void Reset();

  // frames interleaved stereo frames at pc::kAudioRate; silence unless playing.
  void Pull(float* out, std::size_t frames, Loading loading = Loading::kAwait);

  // What the operations have asked for so far (the operations' side only).
  bool HasModule() const;
  bool Playing() const;
  // The card's rate while output runs, else 0.
  int OutputRate() const;
  // Frames of music rendered (or skipped, for a song that started late) so
  // far, not of silence; safe from any thread.
  uint64_t FramesPlayed() const { return frames_played_.load(std::memory_order_relaxed); }
  // The song's length without repeats, in seconds (0 without a module, and
  // for one loaded beside the show).
  double SongSeconds() const;

 private:
  struct ModuleDeleter {
    void operator()(openmpt_module* module) const;
  };
  using ModulePtr = std::unique_ptr<openmpt_module, ModuleDeleter>;

  // A module as the engine plays it, or nothing and why not.
  static ModulePtr Parse(std::span<const uint8_t> bytes, std::string& why);

  // What the loader makes for a change: the module or the converter.
  struct Prepared : Loader::Task {
    ModulePtr module;
    std::unique_ptr<Resampler> resampler;
  };

  // One change for the rendering side, in the order the operations made
  // them. Once applied it holds what it replaced, to be freed by Collect.
  struct Change {
    enum class Kind { kModule, kOutput, kPlay, kStop, kEndOutput, kFreeModule };
    explicit Change(Kind k) : kind(k) {}
    Kind kind;
    ModulePtr module;
    std::unique_ptr<Resampler> resampler;
    // The loader's work for this change; it is applied once that is done.
    std::shared_ptr<Prepared> prepared;
    int rate = 0, channels = 0, bits = 0, filter_length = 1;
  };

  // Operations' side.
  void Post(Change change);
  // Frees what applied changes gave back.
  void Collect();
  // Rendering side, under render_mutex_.
  void ApplyPending(Loading loading);
  void Apply(Change& change);
  void RenderBlock(float* out, std::size_t frames, float gain);
  // Whether a song's start waits among the changes not yet applied.
  bool PlayWaits() const;

  // What the operations have asked for, read by the queries (operations'
  // side only).
  std::optional<Profile> profile_;
  bool has_module_ = false;
  double song_seconds_ = 0;
  bool output_ = false;
  int rate_ = 0;
  bool playing_ = false;
  std::vector<Change> spent_;

  // Held only while changes are handed over, never while rendering.
  std::mutex handover_;
  std::vector<Change> pending_;
  std::vector<Change> applied_;
  // Read once per rendered block: a volume step never waits for a block.
  std::atomic<float> gain_{1.0f};
  std::atomic<uint64_t> frames_played_{0};

  // The rendering side's state. The card's format is taken from the driver
  // by BeginOutput: the converter is built for these channels, so a driver
  // set or freed meanwhile does not change what Pull mixes.
  std::mutex render_mutex_;
  // Changes taken over, in order; those from the first one whose work is
  // under way wait here.
  std::vector<Change> work_;
  bool waiting_ = false;
  // Frames of silence rendered while a song's start waited for its load, and
  // how many of the song to skip for it once it starts.
  uint64_t late_frames_ = 0;
  uint64_t skip_frames_ = 0;
  ModulePtr module_;
  std::unique_ptr<Resampler> resampler_;
  int render_rate_ = 0;
  int channels_ = 0;
  int bits_ = 0;
  bool rendering_ = false;

  Loader loader_;
};

// The engine that the emulated PC's sound operations drive.
Engine& TheEngine();

// The host's audio (pc::PullAudio): pc::kAudioRate Hz stereo float, frames * 2
// interleaved values; silence when nothing plays. Safe from any thread.
void Pull(float* out, std::size_t frames, Loading loading = Loading::kSilent);
// Stops and releases everything, the audio device included; the program calls
// it at every end.
void Shutdown();

}  // namespace sound
