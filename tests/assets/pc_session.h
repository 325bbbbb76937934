// Runs a piece of the show on the virtual PC, with pages of exactly 64000
// bytes (so a sanitizer sees any step outside them) and a scratch folder as
// the current directory, where the data files of a test are written.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "scratch_folder.h"

namespace assets_test {

struct RunResult {
  int exit_code = -1;
  std::string err;  // what the run wrote to standard error
};

// The body runs inside the emulated PC, so a run-time error ends the run
// with its exit code instead of the test. `program` is the file the
// packed-data check reads as the program's own ("" = the test executable).
RunResult RunOnPc(const std::function<void()>& body, const std::string& program = "");

// Freshly allocated pages, installed as EffectPage, FontPage and ComposePage.
struct Pages {
  Pages();
  ~Pages();
  std::vector<uint8_t> effect, font, compose;
};

// A fresh empty folder, made the current directory for the test's lifetime.
using testing_support::ScratchFolder;

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
void WriteText(const std::string& path, const std::string& text);
std::vector<uint8_t> ReadBytes(const std::string& path);

// The 768 bytes of the colour registers, 6-bit values, read through the ports.
std::vector<uint8_t> ReadDac();

}  // namespace assets_test
