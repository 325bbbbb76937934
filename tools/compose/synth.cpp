/*
 * Builds an instrument's 8-bit sample by mixing a periodic tone with filtered noise and shaping
 * the mix by drive, envelope and gain. CycleTable draws one period into a table scaled to a peak
 * of 1; Synthesise reads it at fixed steps or, for a gliding pitch, through Lookup with a running
 * phase. A sustaining instrument gets a loop that starts on a cycle boundary, the others a short
 * fade at the end. The noise starts from the instrument's seed, so the same description gives the
 * same sample.
 */
#include "synth.h"

#include <algorithm>
#include <cmath>

namespace compose {
namespace {

constexpr int kTableSize = 2048;
constexpr double kPi = 3.14159265358979323846;
// The highest harmonic a 64-sample cycle can hold below its Nyquist limit.
constexpr int kHarmonics = kCycle / 2 - 1;

std::vector<double> CycleTable(const Instrument& ins) {
  std::vector<double> t(kTableSize, 0.0);
  if (ins.wave == Wave::Drawn) {
    const auto& d = ins.drawn;
    for (int i = 0; i < kTableSize; ++i) {
      // Stretches the drawn points over the table with straight lines between them: of 32 points,
      // entry 100 falls at 1.5625, between points 1 and 2. The modulo below joins the last point
      // to the first. There must be at least one point.
      double pos = static_cast<double>(i) * d.size() / kTableSize;
      size_t a = static_cast<size_t>(pos);
      double f = pos - a;
      t[i] = d[a] * (1 - f) + d[(a + 1) % d.size()] * f;
    }
  } else if (ins.wave != Wave::Noise) {
    for (int n = 1; n <= kHarmonics; ++n) {
      // The fundamental keeps weight 1; at bright 0.5 the third harmonic is scaled by 0.25.
      double weight = std::pow(ins.bright, n - 1);
      double sinAmp = 0, cosAmp = 0;
      switch (ins.wave) {
        case Wave::Sine: sinAmp = n == 1 ? 1 : 0; break;
        case Wave::Saw: sinAmp = 1.0 / n; break;
        case Wave::Square: sinAmp = n % 2 ? 1.0 / n : 0; break;
        // Odd harmonics with alternating signs: 1, -1/9, 1/25 and so on.
        case Wave::Triangle: sinAmp = n % 2 ? ((n / 2) % 2 ? -1.0 : 1.0) / (n * n) : 0; break;
        case Wave::Pulse: cosAmp = std::sin(kPi * n * ins.duty) / n; break;
        default: break;
      }
      if (sinAmp == 0 && cosAmp == 0) continue;
      for (int i = 0; i < kTableSize; ++i) {
        double ph = 2 * kPi * n * i / kTableSize;
        t[i] += weight * (sinAmp * std::sin(ph) + cosAmp * std::cos(ph));
      }
    }
  }
  double peak = 0;
  for (double v : t) peak = std::max(peak, std::fabs(v));
  // For noise the table stays all zero, and there is nothing to scale.
  if (peak > 0)
    for (double& v : t) v /= peak;
  return t;
}

// Takes a phase from 0 up to but not including 1 and blends the two nearest entries, wrapping at
// the end of the table.
double Lookup(const std::vector<double>& t, double phase) {
  double pos = phase * kTableSize;
  int a = static_cast<int>(pos) % kTableSize;
  double f = pos - std::floor(pos);
  return t[a] * (1 - f) + t[(a + 1) % kTableSize] * f;
}

}  // namespace

SampleData Synthesise(const Instrument& ins) {
  const bool swept = ins.sweepFromHz > 0 && ins.sweepToHz > 0;
  if (swept && ins.sustain > 0)
    throw ScoreError(ins.line, "instrument '" + ins.name + "' glides and so cannot sustain");
  const double noiseShare = ins.wave == Wave::Noise ? 1.0 : ins.noise;
  const std::vector<double> table = CycleTable(ins);

  const int attack = static_cast<int>(std::lround(ins.attackMs * kSampleRate / 1000));
  // At least 1, because the envelope divides by it.
  const int decay = std::max(1, static_cast<int>(std::lround(ins.decayMs * kSampleRate / 1000)));
  SampleData out;
  int length;
  // With attack and decay of 1000 samples together, the loop starts at 1024, the next multiple of
  // 64.
  if (ins.sustain > 0) {
    // The loop must start on a cycle boundary so that the waveform joins up.
    out.loopStart = (attack + decay + kCycle - 1) / kCycle * kCycle;
    // Noise repeats audibly, so its loop is 4096 samples instead of 2048.
    const int loopLength = noiseShare > 0 ? 64 * kCycle : 32 * kCycle;
    length = out.loopStart + loopLength;
  } else {
    length =
        ins.lengthMs > 0 ? static_cast<int>(std::lround(ins.lengthMs * kSampleRate / 1000)) : attack + decay;
  }
  length = std::max(length, kCycle);

  uint32_t rng = ins.seed;
  double low = 0, highLow = 0, phase = 0;
  // Without a lowpass the factor 1 lets the noise through unchanged; without a highpass the factor
  // 0 below keeps highLow at zero, so nothing is subtracted.
  const double lowCoef =
      ins.noiseLowpassHz > 0 ? 1 - std::exp(-2 * kPi * ins.noiseLowpassHz / kSampleRate) : 1;
  const double highCoef =
      ins.noiseHighpassHz > 0 ? 1 - std::exp(-2 * kPi * ins.noiseHighpassHz / kSampleRate) : 0;
  // Dividing by this brings a full-scale input back to full scale after the drive.
  const double driveNorm = std::tanh(ins.drive);
  out.pcm.resize(length);
  for (int i = 0; i < length; ++i) {
    double tone = 0;
    if (noiseShare < 1) {
      if (swept) {
        double progress = std::min(1.0, i * 1000.0 / kSampleRate / ins.sweepMs);
        // Equal times give equal intervals: a glide from 400 to 100 Hz passes 200 Hz halfway.
        // After sweepMs the pitch stays at its end value.
        double hz = ins.sweepFromHz * std::pow(ins.sweepToHz / ins.sweepFromHz, progress);
        tone = Lookup(table, phase);
        phase += hz / kSampleRate;
        // Keeps the phase in the range Lookup expects.
        phase -= std::floor(phase);
      } else {
        // Whole cycles of exactly kCycle samples: the phase is exact.
        tone = table[(i % kCycle) * (kTableSize / kCycle)];
      }
    }
    double noise = 0;
    if (noiseShare > 0) {
      // Unsigned arithmetic wraps by definition, so the sequence is the same on every machine. The
      // value below comes from the middle bits, as the lowest bits of such a generator repeat
      // quickly.
      rng = rng * 1664525u + 1013904223u;
      double white = static_cast<double>((rng >> 8) & 0xFFFF) / 32768.0 - 1.0;
      low += lowCoef * (white - low);
      highLow += highCoef * (low - highLow);
      noise = low - highLow;
    }
    double s = (1 - noiseShare) * tone + noiseShare * noise;
    if (ins.drive > 1) s = std::tanh(ins.drive * s) / driveNorm;

    double env;
    // With no attack this branch is not taken, so the division by zero cannot happen.
    if (i < attack) {
      env = static_cast<double>(i) / attack;
    } else {
      // Falls from 1 towards the sustain level; after decay samples a thousandth of the distance
      // is left.
      env = ins.sustain + (1 - ins.sustain) * std::pow(0.001, static_cast<double>(i - attack) / decay);
    }
    // A sample that stops without a loop fades over its last cycle so it ends without a click.
    if (out.loopStart < 0 && length - i < kCycle) env *= static_cast<double>(length - i) / kCycle;
    long q = std::lround(ins.gain * env * s * 127);
    // Clipping to 127 either side puts the stored bytes between 1 and 255 around the silent 128.
    q = std::clamp(q, -127L, 127L);
    out.pcm[i] = static_cast<uint8_t>(q + 128);
  }
  return out;
}

uint16_t PlaybackRate(const Instrument& ins) {
  // 1200 cents are an octave: a detune of 100 gives 17721.
  return static_cast<uint16_t>(std::lround(kSampleRate * std::pow(2.0, ins.detuneCents / 1200)));
}

}  // namespace compose
