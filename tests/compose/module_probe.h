// What the two module players make of a module: the figures they report, and
// libopenmpt's rendering of it.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace compose_test {

struct ModuleFacts {
  int channels = 0;
  int orders = 0;
  int patterns = 0;
  double seconds = 0;  // to the song's loop
};

std::optional<ModuleFacts> OpenmptFacts(const std::vector<uint8_t>& module);
std::optional<ModuleFacts> XmpFacts(const std::vector<uint8_t>& module);

// Interleaved stereo at `rate`, one pass through the song to its loop.
std::vector<float> RenderOpenmpt(const std::vector<uint8_t>& module, int rate);
std::vector<float> RenderXmp(const std::vector<uint8_t>& module, int rate);

// The order a player is at `seconds` into the song, played on past its end.
int OpenmptOrderAt(const std::vector<uint8_t>& module, double seconds);
int XmpOrderAt(const std::vector<uint8_t>& module, double seconds);

// EBU R128 / ITU-R BS.1770 integrated loudness in LUFS (K-weighting, 400 ms
// blocks with 75% overlap, absolute and relative gates) of 48000 Hz stereo.
double IntegratedLoudness(const std::vector<float>& stereo);

float PeakLevel(const std::vector<float>& samples);

}  // namespace compose_test
