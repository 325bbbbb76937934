// The recorder's video, made in parts at once: the show's frames are split
// into ranges, and worker processes (one a processor) each run the show from
// its start on the virtual clock and encode only the frames of a range, in
// an ffmpeg of their own, from a key frame. The workers are forked from the
// recorder on POSIX systems (workers_posix.cpp) and are the recorder's
// program started again on Windows (workers_windows.cpp). Meanwhile the
// recorder's own run of the show writes the music, which is encoded beside
// them; the parts are then joined by stream copy with the music into the
// one file.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "image_files.h"
#include "progress.h"
#include "video.h"
#include "hosts/virtual/virtual_host.h"

namespace record {

class VideoRecording {
 public:
  // Before the show: finds ffmpeg, tries the container and codecs of the
  // path's extension on a tiny picture in the output's folder, starts the
  // workers, and hooks the music into the options' audio callback (one
  // already set keeps working). `jobs` 0 is one worker a usable processor.
  // Ends the recorder through Fail when any of it cannot be done.
  void Start(const std::string& path, const VideoChoice& choice, int jobs, vhost::Options& options);
  // After the run: waits for the parts, and joins them with the music (if
  // with_music) into the file, in place only when complete; the progress
  // line shows how far.
  void Finish(bool with_music, Progress& progress);
  ~VideoRecording();

  struct Shared;  // what the workers and the recorder share

  // In a worker started for part k (Windows): the recording as the
  // recorder set it up, from what it was handed.
  struct PartOrder;
  [[noreturn]] static void RunPart(const PartOrder& order);

 private:
  // The ffmpeg command of a part, for `jobs` workers at once.
  std::vector<std::string> PartEncoder(int jobs) const;
  void StartWorkers(const vhost::Options& script, int jobs);
  // A worker's life: the frames of part k through an encoder of its own.
  [[noreturn]] void MakePart(std::size_t k, const vhost::Options& script,
                             const std::vector<std::string>& encoder);
  // In a worker: one more frame of its part encoded; then the part done
  // (the rest of the show is no part's, and the worker ends).
  void PartFrameDone();
  [[noreturn]] void PartDone();
  void WaitForParts(Progress& progress);
  // The music's encoder, reading a WAV stream from `in`.
  pid_t StartMusic(int in);
  void Join(bool with_music, Progress& progress);
  // The parts joined by an ffmpeg given `output` (the music's input and the
  // output file's options) after them, and the part files removed.
  void JoinParts(const std::vector<std::string>& output, Progress& progress);
  // The file list's entry of part k, read by `name`.
  std::string ListEntry(const std::string& name, std::size_t k) const;
  // The retrace that the video's frame k shows.
  uint64_t SourceRetrace(uint64_t k) const;
  [[noreturn]] void FfmpegFailed(int messages, const std::string& what);

  std::string path_, ffmpeg_, output_tmp_, music_tmp_;
  VideoChoice choice_;
  const VideoFormat* format_ = nullptr;
  std::vector<PartRange> parts_;
  std::vector<std::string> part_paths_;
  std::vector<pid_t> workers_;
  Shared* shared_ = nullptr;
  uint64_t frames_ = 0, first_frame_ = 0;
  int music_messages_ = -1;
  pid_t music_ = -1;
  WavWriter audio_;
};

}  // namespace record
