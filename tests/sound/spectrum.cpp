/*
 * Reduces rendered samples to figures a test can compare: power per frequency bin, power within a
 * band, and RMS level. PowerSpectrum windows each stretch of signal, transforms it in place with
 * Fft and adds it to a one-sided average. The scaling makes the sum of all bins approximate the
 * signal's mean square, so BandPower results can be compared directly with a squared Rms.
 */
#include "spectrum.h"

#include <cmath>
#include <complex>
#include <numbers>

namespace soundtest {
namespace {

// Forward radix-2 transform without scaling; the size must be a power of two.
void Fft(std::vector<std::complex<double>>& a) {
  const std::size_t n = a.size();
  // Here j counts in bit-reversed order: for n = 8 it runs 4, 2, 6 while i runs 1, 2, 3. Swapping
  // only when i < j keeps a pair from being swapped back.
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (std::size_t len = 2; len <= n; len <<= 1) {
    const std::complex<double> w = std::polar(1.0, -2 * std::numbers::pi / static_cast<double>(len));
    for (std::size_t i = 0; i < n; i += len) {
      std::complex<double> wk = 1;
      for (std::size_t k = 0; k < len / 2; ++k, wk *= w) {
        const auto u = a[i + k], v = a[i + k + len / 2] * wk;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
      }
    }
  }
}

}  // namespace

std::vector<double> PowerSpectrum(const std::vector<float>& signal, std::size_t size) {
  std::vector<double> window(size), spectrum(size / 2 + 1, 0.0);
  double window_power = 0;
  for (std::size_t i = 0; i < size; ++i) {
    const double t = 2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(size);
    window[i] = 0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2 * t) - 0.01168 * std::cos(3 * t);
    window_power += window[i] * window[i];
  }
  std::vector<std::complex<double>> buffer(size);
  int count = 0;
  // A tail too short for a full window is left out.
  for (std::size_t start = 0; start + size <= signal.size(); start += size / 2, ++count) {
    for (std::size_t i = 0; i < size; ++i) buffer[i] = signal[start + i] * window[i];
    Fft(buffer);
    // Inner bins count twice to include their mirrored negative frequencies; bin 0 and the Nyquist
    // bin have no mirror.
    for (std::size_t k = 0; k <= size / 2; ++k)
      spectrum[k] += std::norm(buffer[k]) * (k == 0 || k == size / 2 ? 1 : 2) / (window_power * size);
  }
  // A signal shorter than one window yields all zeros, not a division by zero.
  for (double& p : spectrum) p /= count > 0 ? count : 1;
  return spectrum;
}

double BandPower(const std::vector<double>& spectrum, double rate, double lo_hz, double hi_hz) {
  // The transform size is recovered from the bin count: 1025 bins at 48000 Hz mean 2048 frames, or
  // about 23.4 Hz per bin.
  const double bin_hz = rate / (2.0 * static_cast<double>(spectrum.size() - 1));
  double sum = 0;
  for (std::size_t k = 0; k < spectrum.size(); ++k) {
    const double f = static_cast<double>(k) * bin_hz;
    if (f >= lo_hz && f <= hi_hz) sum += spectrum[k];
  }
  return sum;
}

double Decibels(double power_ratio) { return 10 * std::log10(power_ratio); }

double Rms(const float* x, std::size_t n, std::size_t stride) {
  double sum = 0;
  for (std::size_t i = 0; i < n; ++i) sum += static_cast<double>(x[i * stride]) * x[i * stride];
  return n ? std::sqrt(sum / static_cast<double>(n)) : 0.0;
}

}  // namespace soundtest
