// dramor-record: the show on the virtual host, with its trace, frames and music.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "image_files.h"
#include "platform/virtual/virtual_host.h"
#include "show_options.h"
#include "show/options.h"
#include "show/sequence.h"
#include "video.h"

namespace {

constexpr const char* kUsage =
    "usage: dramor-record [--start HH:MM:SS.hh] [--keys LIST] [--program FILE] [--trace FILE]\n"
    "                     [--frames LIST --frames-dir DIR [--png]] [--wav FILE] [--video FILE] [--] "
    "WORD...\n";

[[noreturn]] void Usage(const std::string& problem) {
  std::fprintf(stderr, "dramor-record: %s\n%s", problem.c_str(), kUsage);
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  vhost::Options options;
  std::string trace_path, frames_dir, wav_path, video_path;
  bool have_frames = false, png = false;
  int i = 1;
  for (; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--") {
      ++i;
      break;
    }
    if (arg.rfind("--", 0) != 0) break;
    const bool takes_value = arg != "--png";
    if (takes_value && i + 1 >= argc) Usage(arg + " needs a value");
    const std::string value = takes_value ? argv[++i] : "";
    if (arg == "--start") {
      if (!record::ParseStartTime(value, options.start_time_of_day_ns))
        Usage("bad --start \"" + value + "\"");
    } else if (arg == "--keys") {
      std::string error;
      if (!record::ParseKeys(value, options.keys, error)) Usage(error);
    } else if (arg == "--program") {
      options.program = value;
    } else if (arg == "--trace") {
      trace_path = value;
    } else if (arg == "--frames") {
      if (!record::ParseFrames(value, options)) Usage("bad --frames \"" + value + "\"");
      have_frames = true;
    } else if (arg == "--frames-dir") {
      frames_dir = value;
    } else if (arg == "--png") {
      png = true;
    } else if (arg == "--wav") {
      wav_path = value;
    } else if (arg == "--video") {
      video_path = value;
    } else {
      Usage("unknown option " + arg);
    }
  }
  for (; i < argc; ++i) options.words.push_back(argv[i]);
  if (have_frames != !frames_dir.empty()) Usage("--frames and --frames-dir go together");
  if (png && !have_frames) Usage("--png goes with --frames");

  std::ofstream trace;
  if (!trace_path.empty()) {
    trace.open(trace_path);
    if (!trace) Usage("cannot write " + trace_path);
    options.on_trace = [&trace](const std::string& line) { trace << line << '\n'; };
  }
  options.keep_trace = false;

  bool frames_failed = false;
  if (have_frames) {
    ::mkdir(frames_dir.c_str(), 0755);
    options.on_frame = [&](uint64_t n, const pc::Picture& picture) {
      char name[32];
      std::snprintf(name, sizeof name, "/%06llu.%s", static_cast<unsigned long long>(n), png ? "png" : "raw");
      const std::string path = frames_dir + name;
      const bool ok = png ? record::WritePng(path, record::PictureToRgb(picture), 320, 200)
                          : record::WriteRawFrame(path, picture);
      if (!ok && !frames_failed) {
        std::fprintf(stderr, "dramor-record: cannot write %s\n", path.c_str());
        frames_failed = true;
      }
    };
  }

  record::WavWriter wav;
  if (!wav_path.empty()) {
    if (!wav.Open(wav_path, 48000)) Usage("cannot write " + wav_path);
    options.on_audio = [&wav](const float* samples, std::size_t frames) { wav.Write(samples, frames); };
  }
  record::VideoRecording video;
  if (!video_path.empty() && !video.Start(video_path, options)) return 1;

  const int code = vhost::Run(options, &show::Main);
  // The music goes in unless the command line turned the sound off.
  const bool video_ok = video_path.empty() || video.Finish(show::SoundOff == 0);
  if (!wav_path.empty() && !wav.Close()) {
    std::fprintf(stderr, "dramor-record: cannot write %s\n", wav_path.c_str());
  }
  return video_ok ? code : 1;
}
