// Measures on renderings: power spectra and levels of 48000 Hz audio.
#pragma once

#include <cstddef>
#include <vector>

namespace soundtest {

// Averaged power spectrum of a signal (Blackman-Harris windows of `size`
// frames, half overlapping); bin k covers k * rate / size Hz.
std::vector<double> PowerSpectrum(const std::vector<float>& signal, std::size_t size);
// Sum of the bins from lo_hz to hi_hz.
double BandPower(const std::vector<double>& spectrum, double rate, double lo_hz, double hi_hz);
double Decibels(double power_ratio);
double Rms(const float* x, std::size_t n, std::size_t stride = 1);

}  // namespace soundtest
