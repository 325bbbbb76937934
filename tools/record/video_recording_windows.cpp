#include "outputs.h"
#include "video_recording.h"

namespace record {

// The video is made in parts by processes forked from the recorder, each
// running the show from its start (the show's globals allow one run a
// process); Windows has no fork, and its own form of the parts is not
// built yet.
void CheckVideoAvailable() { Fail("--video is not available in the Windows build yet"); }

void VideoRecording::Start(const std::string& /*path*/, const VideoChoice& /*choice*/, int /*jobs*/,
                           vhost::Options& /*options*/) {
  CheckVideoAvailable();
}

void VideoRecording::Finish(bool /*with_music*/, Progress& /*progress*/) {}

VideoRecording::~VideoRecording() = default;

}  // namespace record
