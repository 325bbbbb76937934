// The recorder's video, made in parts at once: the show's frames are split
// into ranges, and worker processes (one a processor) each run the show from
// its start on the virtual clock and encode only the frames of a range, in
// an ffmpeg of their own, from a key frame. Meanwhile the recorder's own run
// of the show writes the music, which is encoded beside them; the parts are
// then joined by stream copy with the music into the one file.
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

// Ends the recorder through Fail, before any output is opened, where this
// build makes no video.
void CheckVideoAvailable();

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

  struct Shared;  // what the workers and the recorder share (memory of its own)

 private:
  void StartWorkers(const vhost::Options& script, int jobs);
  // A worker's life: the frames of part k through an encoder of its own.
  void MakePart(std::size_t k, const vhost::Options& script, const std::vector<std::string>& encoder);
  void WaitForParts(Progress& progress);
  // The music's encoder, reading a WAV stream from `in`.
  pid_t StartMusic(int in);
  void Join(bool with_music, Progress& progress);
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
