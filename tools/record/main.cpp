// dramor-record: the show on the virtual host, with its trace, frames, music
// and video. Every output is checked before the show starts, written whole
// or not at all, and a failure is told in one line with exit code 1.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "command_line.h"
#include "image_files.h"
#include "os/console.h"
#include "os/files.h"
#include "os/process.h"
#include "outputs.h"
#include "hosts/common/output_files.h"
#include "hosts/common/show_files.h"
#include "hosts/picture/colours.h"
#include "hosts/png/png_file.h"
#include "pc/host.h"
#include "hosts/virtual/virtual_host.h"
#include "progress.h"
#include "show_options.h"
#include "silent_run.h"
#include "video_recording.h"

namespace {

const cli::Tool kTool = {
    "dramor-record",
    "usage: dramor-record [OPTIONS] [--] WORD...\n"
    "Runs the show with the command-line words WORD (as dramor takes them) on a\n"
    "virtual clock and captures it; \"--\" with no word runs it without words.\n"
    "  --start HH:MM:SS.hh    the time of day at the start (default 12:00:00.00)\n"
    "  --keys LIST            keys to press: MS:KEY or MS+HOLD:KEY, comma-separated\n"
    "  --program FILE         the program file whose picture the show shows\n"
    "                         (default: the dramor beside dramor-record)\n"
    "  --trace FILE           write the event trace\n"
    "  --frames LIST          capture frames: all, or N and FIRST-LAST, comma-separated\n"
    "  --frames-dir DIR       ... into DIR (made if missing) as NNNNNN.raw\n"
    "  --png                  ... as NNNNNN.png instead\n"
    "  --wav FILE             write the music, 16-bit stereo 48000 Hz; - for standard\n"
    "                         output (the show's text then goes to standard error)\n"
    "  --video FILE           encode the show with its music (.mp4, .m4v, .mov, .mkv: H.264\n"
    "                         and AAC; .webm: VP9 and Opus), colour at full resolution\n"
    "                         (.gif, .webp: a looping clip, no sound, every frame in\n"
    "                         its own colours; a GIF at 50 frames a second)\n"
    "  --video-size WxH       the video's size (default 1280x800, flagged 4:3;\n"
    "                         640x480 for .gif and .webp)\n"
    "  --video-lossless       every pixel of the video exact (RGB; larger files)\n"
    "  --video-compatible     colour at half resolution (4:2:0), for players and\n"
    "                         devices that take nothing else (Safari, QuickTime, phones)\n"
    "  --from POINT           the video from this point of the show: seconds (83.5,\n"
    "                         1:23.5) or a scene (CurveScroller, PictureScene, ...)\n"
    "  --to POINT             ... up to this one (default: the show's end)\n"
    "  --video-fps 60         60 frames a second, each the retrace a 60 Hz screen shows\n"
    "                         then (for sites and phones that play no more)\n"
    "  --jobs N               make the video in N processes at once (default: one a\n"
    "                         processor)\n"
    "  --quiet                no progress line\n"
    "  -h, --help             show this help\n"
    "  --version              show the version\n"
    "Outputs appear only when complete; exit code 1 when one cannot be written.\n"};

enum Option {
  kStart = 1000,
  kKeys,
  kProgram,
  kTrace,
  kFrames,
  kFramesDir,
  kPng,
  kWav,
  kVideo,
  kVideoSize,
  kVideoLossless,
  kVideoCompatible,
  kJobs,
  kFrom,
  kVideoFps,
  kTo,
  kQuiet
};

const std::vector<option> kOptions = {{"start", required_argument, nullptr, kStart},
                                      {"keys", required_argument, nullptr, kKeys},
                                      {"program", required_argument, nullptr, kProgram},
                                      {"trace", required_argument, nullptr, kTrace},
                                      {"frames", required_argument, nullptr, kFrames},
                                      {"frames-dir", required_argument, nullptr, kFramesDir},
                                      {"png", no_argument, nullptr, kPng},
                                      {"wav", required_argument, nullptr, kWav},
                                      {"video", required_argument, nullptr, kVideo},
                                      {"video-size", required_argument, nullptr, kVideoSize},
                                      {"video-lossless", no_argument, nullptr, kVideoLossless},
                                      {"video-compatible", no_argument, nullptr, kVideoCompatible},
                                      {"jobs", required_argument, nullptr, kJobs},
                                      {"from", required_argument, nullptr, kFrom},
                                      {"video-fps", required_argument, nullptr, kVideoFps},
                                      {"to", required_argument, nullptr, kTo},
                                      {"quiet", no_argument, nullptr, kQuiet}};

// Does not return, so the checks in main need no exit of their own. They run before any output is
// opened, and a wrong command line leaves no files behind.
[[noreturn]] void Usage(const std::string& problem) { cli::Misuse(kTool, problem); }

struct Request {
  vhost::Options options;
  std::string trace_path, frames_dir, wav_path, video_path;
  bool have_frames = false, png = false, quiet = false;
  int jobs = 0;
  record::VideoChoice video;
};

// The shipped dramor carries its picture: beside the recorder (the build
// folder, or the bin folder it is installed in), or in the games folder that
// a distribution gives a game's program, it is what the window shows.
// Without it the recorder's own file, which carries none, stands in, and the
// show reads a pic.dat: one line says which, as the picture scene starts
// (a show that never gets there, or only prints its help, shows none).
std::string picture_notice;

std::string DefaultProgram() {
  const std::string self = pc::ExecutablePath();
  if (self.empty()) return "";
  const std::filesystem::path folder = os::PathOf(self).parent_path();
  for (const std::filesystem::path& shipped :
       {folder / os::ProgramFileName("dramor"), folder.parent_path() / "games" / "dramor"}) {
    struct stat st;
    const std::string name = os::Utf8Of(shipped);
    if (::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return name;
  }
  std::string picture = "pic.dat, found nowhere";
  if (const std::optional<std::string> found = pc::FindDataFile("pic.dat")) {
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(os::PathOf(*found), error);
    picture = error ? *found : os::Utf8Of(full.lexically_normal());
  }
  picture_notice = "dramor-record: no dramor beside " + os::Utf8Of(folder) + ": the picture is " + picture +
                   " (--program FILE takes a program's)\n";
  return "";
}

// Output paths that would overwrite each other or a file the show reads are
// refused before anything is written.
void RefuseCollisions(const Request& r) {
  struct Named {
    const char* option;
    std::string path;
  };
  std::vector<Named> outputs;
  if (!r.trace_path.empty()) outputs.push_back({"--trace", r.trace_path});
  if (!r.wav_path.empty() && r.wav_path != "-") outputs.push_back({"--wav", r.wav_path});
  if (!r.video_path.empty()) outputs.push_back({"--video", r.video_path});
  if (!r.frames_dir.empty()) outputs.push_back({"--frames-dir", r.frames_dir});
  const std::vector<std::string> inputs = hostcommon::ShowFiles(show::DataFiles(), r.options.program);
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    for (std::size_t j = i + 1; j < outputs.size(); ++j) {
      if (hostcommon::SameFile(outputs[i].path, outputs[j].path)) {
        record::Fail(std::string(outputs[i].option) + " and " + outputs[j].option + " name the same file " +
                     outputs[j].path);
      }
    }
    // Devices and pipes are written in place and read by nobody here.
    if (const std::string* input = hostcommon::OverwrittenInput(outputs[i].path, inputs)) {
      record::Fail(std::string(outputs[i].option) + " " + outputs[i].path + " is " + *input +
                   ", a file the show reads");
    }
  }
}

// The frames folder is made now (with its parents), and must take a file.
void PrepareFramesFolder(const std::string& dir) {
  std::error_code ec;
  std::filesystem::create_directories(os::PathOf(dir), ec);
  if (ec) {
    errno = ec.value();
    record::FailWriting(dir);
  }
  const std::string probe = record::MakeTemporary(dir + "/frame", "");
  if (probe.empty()) record::FailWriting(dir);
  record::Remove(probe);
}

// Lives at file scope because ClearProgress is handed over as a plain function, which can capture
// nothing, and the trace callback in main uses the same object.
record::Progress progress;

void ClearProgress() { progress.End(); }

}  // namespace

int main(int argc, char** argv) {
  if (record::StartedAsWorker(argc, argv)) record::RunWorker();
  Request r;
  vhost::Options& options = r.options;
  const int first_word =
      cli::ParseOptions(kTool, argc, argv, kOptions, "", [&](int option, const char* text) {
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
          case kTrace: r.trace_path = value; break;
          case kFrames:
            if (!record::ParseFrames(value, options)) Usage("bad --frames \"" + value + "\"");
            r.have_frames = true;
            break;
          case kFramesDir: r.frames_dir = value; break;
          case kPng: r.png = true; break;
          case kWav: r.wav_path = value; break;
          case kVideo: r.video_path = value; break;
          case kVideoSize:
            if (!record::ParseVideoSize(value, r.video.width, r.video.height))
              Usage("bad --video-size \"" + value + "\" (want WxH, even, from 320x200 to 7680x4320)");
            r.video.sized = true;
            break;
          case kVideoLossless: r.video.lossless = true; break;
          case kVideoCompatible: r.video.compatible = true; break;
          case kJobs:
            if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos ||
                value.size() > 2 || std::stoi(value) < 1 || std::stoi(value) > 64)
              Usage("bad --jobs \"" + value + "\" (want 1 to 64)");
            r.jobs = std::stoi(value);
            break;
          case kVideoFps:
            if (value != "60") Usage("bad --video-fps \"" + value + "\" (60, or none for the retrace rate)");
            r.video.fps = 60;
            break;
          case kFrom:
          case kTo:
            if (!record::ParseShowPoint(value))
              Usage("bad --" + std::string(option == kFrom ? "from" : "to") + " \"" + value +
                    "\" (want seconds, M:SS.s or a scene: TitleSequence, CurveScroller, PictureScene, "
                    "EndScroller)");
            (option == kFrom ? r.video.from : r.video.to) = value;
            break;
          case kQuiet: r.quiet = true; break;
        }
      });
  // No word at all is a user asking how; "--" alone runs the show without words.
  if (first_word >= argc && (first_word == 1 || std::strcmp(argv[first_word - 1], "--") != 0))
    Usage("no show word (try: sb16 or nosound)");
  for (int i = first_word; i < argc; ++i) options.words.push_back(argv[i]);
  if (r.have_frames != !r.frames_dir.empty()) Usage("--frames and --frames-dir go together");
  if (r.png && !r.have_frames) Usage("--png goes with --frames");
  if (r.video.lossless && r.video.compatible)
    Usage("--video-lossless and --video-compatible exclude each other");
  if (r.video_path.empty() &&
      (r.video.lossless || r.video.compatible || r.video.width != record::kVideoWidth ||
       r.video.height != record::kVideoHeight || !r.video.from.empty() || !r.video.to.empty() ||
       r.video.fps != 0 || r.video.sized))
    Usage("--video-size, --video-lossless, --video-compatible, --video-fps, --from and --to go with --video");
  if (!r.video_path.empty() && !record::KnownVideoExtension(r.video_path))
    Usage("--video " + r.video_path + ": unknown extension (use " + record::VideoExtensions() + ")");
  if (options.program.empty()) options.program = DefaultProgram();

  // Before the trace, WAV or frame files open: none may take a closed
  // standard stream's number and receive the show's text.
  pc::OpenClosedStandardStreams();
  // Everything that can be checked is, before the show's first frame.
  record::InstallSignalHandlers();
  record::OnFailure(&ClearProgress);
  RefuseCollisions(r);

  record::OutputFile trace;
  if (!r.trace_path.empty()) trace.Open(r.trace_path);
  options.keep_trace = false;
  options.on_trace = [&trace, &r](const std::string& line) {
    if (!picture_notice.empty() && line.ends_with(" Scene PictureScene")) {
      progress.End();
      std::fputs(picture_notice.c_str(), stderr);
      picture_notice.clear();
    }
    progress.OnTrace(line);
    if (r.trace_path.empty()) return;
    trace.Write(line.data(), line.size());
    trace.Write("\n", 1);
  };

  uint64_t last_frame_asked = 0;
  if (r.have_frames) {
    PrepareFramesFolder(r.frames_dir);
    if (!options.frames.empty()) last_frame_asked = *options.frames.rbegin();
    options.on_frame = [&r](uint64_t n, const pc::Picture& snapshot) {
      char name[32];
      std::snprintf(name, sizeof name, "/%06llu.%s", static_cast<unsigned long long>(n),
                    r.png ? "png" : "raw");
      const std::string path = r.frames_dir + name;
      const std::vector<uint8_t> bytes =
          r.png ? png::EncodeRgb(picture::PictureToRgb(snapshot).data(), pc::kScreenWidth, pc::kScreenHeight)
                : record::RawFrame(snapshot);
      // Only the folder's own names are written: a link planted among them
      // is replaced, never followed.
      if (!record::WriteAsName(path, bytes)) record::FailWriting(path);
    };
  }

  record::WavWriter wav;
  if (!r.wav_path.empty()) {
    wav.Open(r.wav_path, pc::kAudioRate);
    options.on_audio = [&wav](const float* samples, std::size_t frames) { wav.Write(samples, frames); };
  }
  record::VideoRecording video;
  if (!r.video_path.empty()) video.Start(r.video_path, r.video, r.jobs, options);

  const bool long_work = !r.video_path.empty() || !r.wav_path.empty() || r.have_frames;
  const bool show_progress = long_work && !r.quiet && os::ConsoleOf(2).attached;
  progress.Begin(show_progress, show_progress ? record::MeasureShow(options).end_ns : 0);

  const int code = vhost::Run(options, &show::Main);

  // Frames asked for beyond the end fail the run before any output is put
  // in place, so that the files of those names are kept.
  if (r.have_frames && !options.frames_all && last_frame_asked > 0) {
    const uint64_t last_shown = pc::NextRetrace(vhost::EndTime()) - 1;
    if (last_frame_asked > last_shown)
      record::Fail("frame " + std::to_string(last_frame_asked) +
                   " was asked for, but the show's last frame is " + std::to_string(last_shown));
  }
  // The video first: it is the output most likely to fail at its end, and a
  // failure removes every output not yet in place.
  if (!r.video_path.empty()) video.Finish(vhost::AudioOpened(), progress);
  progress.End();
  if (!r.wav_path.empty()) wav.Close();
  trace.Commit();
  return code;
}
