// The recorder's progress line on a terminal: the scene, the show's virtual
// time against its length, frames per second and the time left.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace record {

class Progress {
 public:
  // Shows nothing unless `enabled` (standard error a terminal, no --quiet).
  // `length_ns` is the show's virtual length, 0 when unknown.
  void Begin(bool enabled, int64_t length_ns);
  // Each trace line of the show ("MICROSECONDS EVENT ARGS"); redraws the
  // line a few times a second.
  void OnTrace(const std::string& line);
  // Work after the show's own run (encoding, joining): `done` of `total`
  // units; redraws the line a few times a second.
  void Work(const char* what, uint64_t done, uint64_t total);
  // Clears the line (before any message, and at the end).
  void End();

 private:
  void Draw(int64_t now_ns);
  void Show(const std::string& text);

  bool enabled_ = false, shown_ = false;
  int64_t length_ns_ = 0;
  std::string scene_;
  std::chrono::steady_clock::time_point start_, last_draw_, work_start_;
  std::string work_;
  uint64_t events_ = 0;
};

}  // namespace record
