/*
 * Runs a test body under the virtual host, returning its exit code and error text, and gives tests
 * pages, file access and the colour registers. The body and the page pointers live in globals, so
 * runs must not nest and two Pages objects must not overlap.
 */
#include "pc_session.h"

#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "hosts/virtual/virtual_host.h"
#include "screen/pages.h"

namespace assets_test {
namespace {

// The host is handed a plain function, which cannot carry captures, so the body waits here for
// RunBody.
std::function<void()> current_body;

void RunBody() { current_body(); }

}  // namespace

RunResult RunOnPc(const std::function<void()>& body, const std::string& program) {
  current_body = body;
  vhost::Options options;
  options.program = program;
  options.keep_trace = false;
  testing::internal::CaptureStderr();
  RunResult result;
  result.exit_code = vhost::Run(options, &RunBody);
  result.err = testing::internal::GetCapturedStderr();
  current_body = nullptr;
  return result;
}

// Sized vectors start at zero. The globals point into them, so a later resize could leave a
// pointer dangling.
Pages::Pages() : effect(screen::kPageBytes), font(screen::kPageBytes), compose(screen::kPageBytes) {
  screen::EffectPage = effect.data();
  screen::FontPage = font.data();
  screen::ComposePage = compose.data();
}

Pages::~Pages() { screen::EffectPage = screen::FontPage = screen::ComposePage = nullptr; }

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void WriteText(const std::string& path, const std::string& text) {
  WriteBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
  // A file that cannot be opened gives an empty vector.
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<uint8_t> ReadDac() {
  std::vector<uint8_t> dac(768);
  for (int i = 0; i < 256; ++i)
    screen::GetDacColor(static_cast<uint8_t>(i), dac[3 * i], dac[3 * i + 1], dac[3 * i + 2]);
  return dac;
}

}  // namespace assets_test
