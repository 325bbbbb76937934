// The page's audio output: an AudioWorklet on the browser's audio thread
// plays blocks that the page's thread renders here and posts to it (no
// shared memory: the page runs where a browser gives none). The worklet asks
// for more as it plays, keeping about 64 ms ahead; the page starts it at the
// first song and it pulls silence between songs, up to the program's end.
#include <emscripten.h>

#include "pc/host.h"
#include "hosts/web/web_host.h"

namespace webhost {
namespace {

// The page's AudioContext runs at this rate, in stereo (dramor-page.js).
static_assert(pc::kAudioRate == 48000 && pc::kAudioChannels == 2);

constexpr int kMaxFrames = 4096;
float block[pc::kAudioChannels * kMaxFrames];
bool open = false;

}  // namespace

}  // namespace webhost

// frames (at most 4096) frames of the show's audio, interleaved, for the
// page to post to its worklet.
extern "C" EMSCRIPTEN_KEEPALIVE const float* dramor_pull_audio(int frames) {
  if (frames > webhost::kMaxFrames) frames = webhost::kMaxFrames;
  pc::PullAudio(webhost::block, static_cast<std::size_t>(frames));
  return webhost::block;
}

namespace host {

bool AudioOpen() {
  if (webhost::open) return true;
  // The page made its audio output at the click, unless the browser refused
  // it or the word plays no music.
  if (!EM_ASM_INT({ return Module.page.audioOpen() ? 1 : 0; })) {
    static bool said = false;
    if (!said) pc::ReportNoMusic("no audio output in this browser");
    said = true;
    return false;
  }
  webhost::open = true;
  return true;
}

void AudioClose() {
  if (!webhost::open) return;
  webhost::open = false;
  // No pull comes after this: the page stops asking.
  EM_ASM({ Module.page.audioClose(); });
}

}  // namespace host
