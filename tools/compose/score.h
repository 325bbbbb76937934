// The song model that a score describes and the module writer turns into bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace compose {

// A fault in a score, with the line it was found on (1-based).
class ScoreError : public std::runtime_error {
 public:
  ScoreError(int line, const std::string& message) : std::runtime_error(message), line_(line) {}
  int line() const { return line_; }

 private:
  int line_;
};

enum class Wave { Sine, Square, Saw, Triangle, Pulse, Drawn, Noise };

// How an instrument's sample is synthesised. Times are milliseconds of the sample
// played at its own rate, which is what note C-4 does.
struct Instrument {
  std::string name;
  int line = 0;
  Wave wave = Wave::Sine;
  double duty = 0.5;            // Pulse only
  std::vector<double> drawn;    // Drawn only: one cycle, -1..1
  double bright = 1.0;          // harmonic n is weighted by bright^(n-1)
  double noise = 0.0;           // share of noise mixed into a tonal wave
  double noiseLowpassHz = 0.0;  // 0: noise unfiltered
  double noiseHighpassHz = 0.0;
  double attackMs = 1.0;
  double decayMs = 200.0;
  double sustain = 0.0;      // > 0: the sample loops at this level
  double lengthMs = 0.0;     // 0: attack + decay
  double sweepFromHz = 0.0;  // both non-zero: the pitch glides (drums)
  double sweepToHz = 0.0;
  double sweepMs = 0.0;
  double drive = 1.0;        // soft clipping amount, 1 = none
  double gain = 1.0;         // peak level of the sample, 0..1
  double detuneCents = 0.0;  // moves the rate that C-4 plays the sample at
  int volume = 64;           // default volume, 0..64
  uint32_t seed = 1;
};

// One effect as the module stores it: the GDM effect number and its parameter.
struct Effect {
  uint8_t command = 0;
  uint8_t param = 0;
};

struct Cell {
  bool hasNote = false;
  uint8_t octave = 0;
  uint8_t semitone = 0;    // 0 = C .. 11 = B
  uint8_t instrument = 0;  // 1-based
  bool hasEffect = false;
  Effect effect;
  bool hasVolume = false;
  uint8_t volume = 0;
};

constexpr int kRowsPerPattern = 64;
// The largest score read: the show's are a few kB; a score written out in
// full, without repeats, for every pattern a module holds is far below this.
constexpr std::size_t kMaxScoreBytes = std::size_t{1} << 20;
constexpr int kMaxChannels = 32;

struct Pattern {
  std::string name;
  // cells[row][channel]
  std::vector<std::vector<Cell>> cells;
};

struct Song {
  std::string title;
  std::string musician = "Unknown";
  int speed = 6;
  int bpm = 125;
  int masterVolume = 64;
  std::vector<uint8_t> pan;  // one 0..15 entry per channel
  std::vector<Instrument> instruments;
  std::vector<Pattern> patterns;
  std::vector<uint8_t> orders;  // pattern numbers
};

}  // namespace compose
