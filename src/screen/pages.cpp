#include "screen/pages.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "pc/pc.h"

namespace screen {

ScreenPage EffectPage = nullptr;
ScreenPage FontPage = nullptr;
ScreenPage ComposePage = nullptr;
ScreenPage VgaPage = nullptr;

namespace {

ScreenPage TakePage() {
  auto* page = new (std::nothrow) uint8_t[kPageBytes];
  // The heap could not supply a page: the run-time library's heap overflow.
  if (!page) pc::RunError(203, "AllocatePages");
  return page;
}

}  // namespace

void AllocatePages() {
  // The show takes its pages once; a process that runs it again (the tests)
  // gives back the pages of the earlier run first.
  delete[] EffectPage;
  delete[] FontPage;
  delete[] ComposePage;
  EffectPage = FontPage = ComposePage = nullptr;
  EffectPage = TakePage();
  FontPage = TakePage();
  ComposePage = TakePage();
  VgaPage = pc::VideoMemory();
}

void ReleaseComposePage() {
  delete[] ComposePage;
  ComposePage = nullptr;
}

void SetVideoMode(uint8_t mode) { pc::SetVideoMode(mode); }

void AwaitRetrace() { pc::AwaitRetrace(); }

void ClearPage(ScreenPage page, uint8_t colour) { std::memset(page, colour, kPageBytes); }

void FillBox(int16_t x, int16_t y, uint16_t width, uint16_t height, uint8_t colour, ScreenPage page) {
  // The corner is tested as unsigned numbers, so a negative x or y fails too.
  // Only the corner is tested: for boxes of up to 8 x 8 that keeps every pixel
  // on the page.
  const auto ux = static_cast<uint16_t>(x), uy = static_cast<uint16_t>(y);
  if (ux < 8 || ux > 312 || uy < 8 || uy > 192) return;
  // Larger boxes than any caller draws are cut at the page's edges, so that
  // nothing is written outside the page.
  const int w = std::min<int>(width, kWidth - ux);
  const int h = std::min<int>(height, kHeight - uy);
  for (int j = 0; j < h; ++j) std::memset(page + (uy + j) * kWidth + ux, colour, static_cast<std::size_t>(w));
}

void CopyPage(const uint8_t* source, ScreenPage destination) { std::memcpy(destination, source, kPageBytes); }

void CopyUpperPage(const uint8_t* source, ScreenPage destination) {
  std::memcpy(destination, source, kUpperPageBytes);
}

void SetDacColor(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
  pc::PortOut(0x3C8, index);
  pc::PortOut(0x3C9, red);
  pc::PortOut(0x3C9, green);
  pc::PortOut(0x3C9, blue);
}

void GetDacColor(uint8_t index, uint8_t& red, uint8_t& green, uint8_t& blue) {
  pc::PortOut(0x3C7, index);
  red = pc::PortIn(0x3C9);
  green = pc::PortIn(0x3C9);
  blue = pc::PortIn(0x3C9);
}

}  // namespace screen
