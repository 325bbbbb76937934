// Off-screen pages, display memory and the VGA operations the scenes use.
#pragma once

#include <cstdint>

#include "pc/pc.h"

namespace screen {

// A page reference: 64000 bytes, pixel (x, y) at offset y * 320 + x.
using ScreenPage = uint8_t*;

inline constexpr int kWidth = pc::kScreenWidth;
inline constexpr int kHeight = pc::kScreenHeight;
inline constexpr uint16_t kPageBytes = pc::kScreenBytes;
// CopyUpperPage leaves the bottom of a page alone: the scroller strip lives there.
inline constexpr uint16_t kUpperPageBytes = 60000;

// Taken once by AllocatePages and kept to the end; the exit screen releases
// ComposePage alone.
extern ScreenPage EffectPage;
extern ScreenPage FontPage;
extern ScreenPage ComposePage;
// Display memory of mode 13h.
extern ScreenPage VgaPage;

void AllocatePages();
void ReleaseComposePage();

void SetVideoMode(uint8_t mode);
void AwaitRetrace();
void ClearPage(ScreenPage page, uint8_t colour);
void FillBox(int16_t x, int16_t y, uint16_t width, uint16_t height, uint8_t colour, ScreenPage page);
void CopyPage(const uint8_t* source, ScreenPage destination);
void CopyUpperPage(const uint8_t* source, ScreenPage destination);

void SetDacColor(uint8_t index, uint8_t red, uint8_t green, uint8_t blue);
void GetDacColor(uint8_t index, uint8_t& red, uint8_t& green, uint8_t& blue);

}  // namespace screen
