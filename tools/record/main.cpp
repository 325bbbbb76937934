// dramor-record: the show on the virtual host, with its trace, frames and music.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "command_line.h"
#include "image_files.h"
#include "platform/picture/colours.h"
#include "platform/standard_streams.h"
#include "platform/virtual/virtual_host.h"
#include "show_options.h"
#include "show/options.h"
#include "show/sequence.h"
#include "video.h"

namespace {

const cli::Tool kTool = {
    "dramor-record",
    "usage: dramor-record [OPTIONS] [--] WORD...\n"
    "Runs the show with the command-line words WORD (as dramor takes them) on a\n"
    "virtual clock and captures it.\n"
    "  --start HH:MM:SS.hh    the time of day at the start (default 12:00:00.00)\n"
    "  --keys LIST            keys to press: MS:KEY or MS+HOLD:KEY, comma-separated\n"
    "  --program FILE         the program file whose picture the show reads\n"
    "  --trace FILE           write the event trace\n"
    "  --frames LIST          capture frames: all, or N and FIRST-LAST, comma-separated\n"
    "  --frames-dir DIR       ... into DIR as NNNNNN.raw\n"
    "  --png                  ... as NNNNNN.png instead\n"
    "  --wav FILE             write the music, 16-bit stereo 48000 Hz\n"
    "  --video FILE           encode the show with its music (.mp4, .mkv, .webm)\n"
    "  -h, --help             show this help\n"
    "  --version              show the version\n"};

enum Option { kStart = 1000, kKeys, kProgram, kTrace, kFrames, kFramesDir, kPng, kWav, kVideo };

const std::vector<option> kOptions = {{"start", required_argument, nullptr, kStart},
                                      {"keys", required_argument, nullptr, kKeys},
                                      {"program", required_argument, nullptr, kProgram},
                                      {"trace", required_argument, nullptr, kTrace},
                                      {"frames", required_argument, nullptr, kFrames},
                                      {"frames-dir", required_argument, nullptr, kFramesDir},
                                      {"png", no_argument, nullptr, kPng},
                                      {"wav", required_argument, nullptr, kWav},
                                      {"video", required_argument, nullptr, kVideo}};

[[noreturn]] void Usage(const std::string& problem) { cli::Misuse(kTool, problem); }

}  // namespace

int main(int argc, char** argv) {
  // Before the trace, WAV or frame files open: none may take a closed
  // standard stream's number and receive the show's text.
  pc::OpenClosedStandardStreams();
  vhost::Options options;
  std::string trace_path, frames_dir, wav_path, video_path;
  bool have_frames = false, png = false;
  int i = cli::ParseOptions(kTool, argc, argv, kOptions, "", [&](int option, const char* text) {
    const std::string value = text ? text : "";
    switch (option) {
      case kStart:
        if (!record::ParseStartTime(value, options.start_time_of_day_ns))
          Usage("bad --start \"" + value + "\"");
        break;
      case kKeys: {
        std::string error;
        if (!record::ParseKeys(value, options.keys, error)) Usage(error);
        break;
      }
      case kProgram: options.program = value; break;
      case kTrace: trace_path = value; break;
      case kFrames:
        if (!record::ParseFrames(value, options)) Usage("bad --frames \"" + value + "\"");
        have_frames = true;
        break;
      case kFramesDir: frames_dir = value; break;
      case kPng: png = true; break;
      case kWav: wav_path = value; break;
      case kVideo: video_path = value; break;
    }
  });
  // No word at all is a user asking how; "--" alone runs the show without words.
  if (i >= argc && (i == 1 || std::strcmp(argv[i - 1], "--") != 0))
    Usage("no show word (try: sb16 or nosound)");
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
    options.on_frame = [&](uint64_t n, const pc::Picture& snapshot) {
      char name[32];
      std::snprintf(name, sizeof name, "/%06llu.%s", static_cast<unsigned long long>(n), png ? "png" : "raw");
      const std::string path = frames_dir + name;
      const bool ok =
          png ? record::WritePng(path, picture::PictureToRgb(snapshot), pc::kScreenWidth, pc::kScreenHeight)
              : record::WriteRawFrame(path, snapshot);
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
