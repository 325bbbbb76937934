/*
 * Measures module files by playing them through two independent libraries, libopenmpt and libxmp,
 * so that tests can compare their readings. Each probe opens the module from memory, queries or
 * renders it, and releases the player before returning plain values. The level functions work on
 * interleaved stereo floats, the form both renderers produce.
 */
#include "module_probe.h"

#include <libopenmpt/libopenmpt.h>
#include <xmp.h>

#include <algorithm>
#include <cmath>

namespace compose_test {
namespace {

// The caller owns the handle and must destroy it; null means the module was not accepted.
openmpt_module* OpenOpenmpt(const std::vector<uint8_t>& module) {
  return openmpt_module_create_from_memory2(module.data(), module.size(), nullptr, nullptr, nullptr, nullptr,
                                            nullptr, nullptr, nullptr);
}

struct Biquad {
  double b0, b1, b2, a1, a2;
  double z1 = 0, z2 = 0;
  double Run(double x) {
    double y = b0 * x + z1;
    // z1 must be updated before z2, since it needs the z2 left by the previous sample.
    z1 = b1 * x - a1 * y + z2;
    z2 = b2 * x - a2 * y;
    return y;
  }
};

}  // namespace

std::optional<ModuleFacts> OpenmptFacts(const std::vector<uint8_t>& module) {
  openmpt_module* mod = OpenOpenmpt(module);
  if (!mod) return std::nullopt;
  ModuleFacts f;
  f.channels = openmpt_module_get_num_channels(mod);
  f.orders = openmpt_module_get_num_orders(mod);
  f.patterns = openmpt_module_get_num_patterns(mod);
  f.seconds = openmpt_module_get_duration_seconds(mod);
  openmpt_module_destroy(mod);
  return f;
}

std::optional<ModuleFacts> XmpFacts(const std::vector<uint8_t>& module) {
  xmp_context ctx = xmp_create_context();
  std::vector<uint8_t> copy = module;
  if (xmp_load_module_from_memory(ctx, copy.data(), static_cast<long>(copy.size())) != 0) {
    xmp_free_context(ctx);
    return std::nullopt;
  }
  // info.mod points into data owned by the context, so the facts are copied out before the
  // release.
  xmp_module_info info;
  xmp_get_module_info(ctx, &info);
  ModuleFacts f;
  f.channels = info.mod->chn;
  f.orders = info.mod->len;
  f.patterns = info.mod->pat;
  // libxmp reports milliseconds: 90500 becomes 90.5 seconds.
  f.seconds = info.seq_data[0].duration / 1000.0;
  xmp_release_module(ctx);
  xmp_free_context(ctx);
  return f;
}

std::vector<float> RenderOpenmpt(const std::vector<uint8_t>& module, int rate) {
  std::vector<float> out;
  openmpt_module* mod = OpenOpenmpt(module);
  if (!mod) return out;
  // Zero repeats plays the song once, so the read finally returns 0 and ends the loop.
  openmpt_module_set_repeat_count(mod, 0);
  std::vector<float> buf(2 * 1024);
  for (;;) {
    size_t n = openmpt_module_read_interleaved_float_stereo(mod, rate, 1024, buf.data());
    if (n == 0) break;
    // n counts frames, each holding two floats, and the last read may be shorter than the buffer.
    out.insert(out.end(), buf.begin(), buf.begin() + 2 * n);
  }
  openmpt_module_destroy(mod);
  return out;
}

std::vector<float> RenderXmp(const std::vector<uint8_t>& module, int rate) {
  std::vector<float> out;
  xmp_context ctx = xmp_create_context();
  std::vector<uint8_t> copy = module;
  if (xmp_load_module_from_memory(ctx, copy.data(), static_cast<long>(copy.size())) == 0) {
    if (xmp_start_player(ctx, rate, 0) == 0) {
      std::vector<int16_t> buf(2 * 1024);
      // Loop count 1: stop when the song comes round to its start again.
      while (xmp_play_buffer(ctx, buf.data(), static_cast<int>(buf.size() * 2), 1) == 0) {
        // Scales to the range of the float renderer: -32768 becomes -1.0.
        for (int16_t s : buf) out.push_back(s / 32768.0f);
      }
      xmp_end_player(ctx);
    }
    xmp_release_module(ctx);
  }
  xmp_free_context(ctx);
  return out;
}

int OpenmptOrderAt(const std::vector<uint8_t>& module, double seconds) {
  openmpt_module* mod = OpenOpenmpt(module);
  if (!mod) return -1;
  // Repeats forever, so a time beyond the song's end gives an order from a later pass.
  openmpt_module_set_repeat_count(mod, -1);
  std::vector<float> buf(2 * 480);
  // Renders whole 10 ms chunks and discards the sound, so the position is rounded up: 0.015 s
  // takes two chunks.
  for (int frames = 0; frames < seconds * 48000; frames += 480)
    openmpt_module_read_interleaved_float_stereo(mod, 48000, 480, buf.data());
  const int order = openmpt_module_get_current_order(mod);
  openmpt_module_destroy(mod);
  return order;
}

int XmpOrderAt(const std::vector<uint8_t>& module, double seconds) {
  int order = -1;
  xmp_context ctx = xmp_create_context();
  std::vector<uint8_t> copy = module;
  if (xmp_load_module_from_memory(ctx, copy.data(), static_cast<long>(copy.size())) == 0) {
    if (xmp_start_player(ctx, 48000, 0) == 0) {
      std::vector<int16_t> buf(2 * 480);
      // Loop count 0 sets no limit on repeats, matching the endless repeat in OpenmptOrderAt.
      for (int frames = 0; frames < seconds * 48000; frames += 480)
        xmp_play_buffer(ctx, buf.data(), static_cast<int>(buf.size() * 2), 0);
      xmp_frame_info info;
      xmp_get_frame_info(ctx, &info);
      order = info.pos;
      xmp_end_player(ctx);
    }
    xmp_release_module(ctx);
  }
  xmp_free_context(ctx);
  return order;
}

// Expects 48 kHz stereo, because the filter coefficients and the step length are fixed for that
// rate. Silence, or less than 400 ms of sound, gives minus infinity.
double IntegratedLoudness(const std::vector<float>& stereo) {
  // The BS.1770 K-weighting filters, with their published 48 kHz coefficients.
  std::vector<double> power;  // per 100 ms step, summed over both channels
  Biquad shelf[2], highpass[2];
  for (int c = 0; c < 2; ++c) {
    shelf[c] = {1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241, 0.73248077421585};
    highpass[c] = {1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621};
  }
  const size_t frames = stereo.size() / 2;
  const size_t step = 4800;
  double acc = 0;
  for (size_t i = 0; i < frames; ++i) {
    for (int c = 0; c < 2; ++c) {
      double y = highpass[c].Run(shelf[c].Run(stereo[2 * i + c]));
      acc += y * y;
    }
    // Closes a step after 4800 frames; a partial step at the end is dropped.
    if ((i + 1) % step == 0) {
      power.push_back(acc / step);
      acc = 0;
    }
  }
  std::vector<double> blocks;  // 400 ms blocks every 100 ms
  // Neighbouring blocks share three steps, so one second, 10 steps, gives 7 blocks.
  for (size_t i = 0; i + 4 <= power.size(); ++i) {
    blocks.push_back((power[i] + power[i + 1] + power[i + 2] + power[i + 3]) / 4);
  }
  auto lufs = [](double p) { return -0.691 + 10 * std::log10(p); };
  auto gatedMean = [&](double gate) {
    double sum = 0;
    int n = 0;
    for (double b : blocks) {
      // The test for zero keeps silent blocks away from the logarithm.
      if (b > 0 && lufs(b) > gate) {
        sum += b;
        ++n;
      }
    }
    return n ? sum / n : 0.0;
  };
  double ungated = gatedMean(-70);
  if (ungated <= 0) return -INFINITY;
  // The second gate lies 10 below the loudness from the first pass: -20 sets it at -30, so quiet
  // passages do not pull the result down.
  double gated = gatedMean(lufs(ungated) - 10);
  return gated > 0 ? lufs(gated) : -INFINITY;
}

// Takes the magnitude, so negative peaks count too; an empty input gives 0.
float PeakLevel(const std::vector<float>& samples) {
  float peak = 0;
  for (float s : samples) peak = std::max(peak, std::fabs(s));
  return peak;
}

}  // namespace compose_test
