#include "scenes/curve_scroller.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "assets/font.h"
#include "assets/scroll_text.h"
#include "music/song_control.h"
#include "pc/pc.h"
#include "scenes/curve_table.h"
#include "scenes/music_steps.h"
#include "scenes/scenes.h"
#include "scenes/time_of_day.h"
#include "screen/pages.h"
#include "screen/palette.h"
#include "program/random.h"

namespace scenes {

double CurveTurn = 0;
int16_t DriftX = 0, DriftY = 0;
int16_t DriftStepX = 0, DriftStepY = 0;
int16_t BoxSize = 1, BoxSizeStep = 1;
bool PulseActive = false;
int16_t PulseCount = 0;
int32_t PulseStart = 0;
int16_t PulseInterval = 23;
int16_t MusicVolume = 0;
bool LeaveRequested = false;
bool SceneDone = false;
int16_t GlyphTimer = 0;
int16_t TextIndex = 1;

namespace {

int16_t Wrap16(int v) { return static_cast<int16_t>(v); }

// -1 or +1; a 0 sends both directions back to the draw.
void DrawDriftSteps() {
  do {
    DriftStepX = static_cast<int16_t>(show::Random(3) - 1);
    DriftStepY = static_cast<int16_t>(show::Random(3) - 1);
  } while (DriftStepX == 0 || DriftStepY == 0);
}

void Rise() {
  MusicVolume = std::min<int16_t>(MusicVolume + 3, kFullVolume);
  if (MusicOn()) music::PlaybackVolume(static_cast<uint8_t>(MusicVolume));
  screen::FadeInStep();
}

void Fall() {
  // Only a rise that got to the top has brought the DAC to the target, so
  // only then is the palette of the moment worth keeping.
  if (MusicVolume == kFullVolume) screen::CaptureTargetPalette();
  MusicVolume = std::max<int16_t>(MusicVolume - 1, 0);
  if (MusicOn()) music::PlaybackVolume(static_cast<uint8_t>(MusicVolume));
  if (MusicVolume <= 0) SceneDone = true;
  screen::FadeOutStep();
}

void Drift() {
  DriftX = Wrap16(DriftX + DriftStepX);
  DriftY = Wrap16(DriftY + DriftStepY);
  if (DriftX > 130) DriftStepX = -1;
  if (DriftY > 80) DriftStepY = -1;
  if (DriftX < -130) DriftStepX = 1;
  if (DriftY < -70) DriftStepY = 1;
}

void Pulse() {
  const int32_t now = TimeOfDay();
  // Tested every frame, so a beat that comes while a pulse runs restarts it.
  // After midnight the clock falls below PulseStart and the beat stops.
  if (PulseStart + PulseInterval <= now) {
    PulseActive = true;
    PulseStart = TimeOfDay();  // a second reading of the clock, as it stands now
    PulseCount = 0;
    BoxSize = 1;
    BoxSizeStep = 1;
  }
  if (PulseActive) {
    if (PulseCount >= 6) {
      PulseActive = false;
      PulseCount = 0;
      BoxSize = 1;
      BoxSizeStep = 1;
    }
    BoxSize = Wrap16(BoxSize + BoxSizeStep);
    if (BoxSize >= 4) BoxSizeStep = -1;
    if (BoxSize <= 1) BoxSizeStep = 1;
    PulseCount = Wrap16(PulseCount + 1);
  }
  if (!PulseActive) {
    PulseCount = 0;
    BoxSize = 1;
  }
}

void Boxes() {
  // The frame count alone turns the spiral: one angle for all boxes of a frame.
  CurveTurn = CurveFrame * std::numbers::pi / 180;
  const double t = CurveTurn;
  for (int k = kFirstBox; k <= kLastBox; ++k) {
    // Looked at once a box, so a key is seen within the frame it comes in.
    if (pc::KeyPressed() && pc::ReadKey() == pc::kKeyEsc) LeaveRequested = true;
    const double p = CurvePhase;
    const double along = CurveTable[k].Along, across = CurveTable[k].Across;
    // The integer centre first, then the terms in this order: each sum is
    // rounded to the real type as it is formed, so the order decides the
    // last bits and with them the rare positions that fall near a half.
    double x = DriftX + 160;
    x += along * std::cos(p + t);
    x += across * -std::sin(p - t);
    x -= 12;
    double y = DriftY + 100;
    y += along * -std::sin(p - t);
    y += across * -std::cos(p + t);
    y -= 7;
    screen::FillBox(static_cast<int16_t>(std::lround(x)), static_cast<int16_t>(std::lround(y)),
                    static_cast<uint16_t>(BoxSize), static_cast<uint16_t>(BoxSize), kBoxColour,
                    screen::EffectPage);
    CurvePhase = Wrap16(CurvePhase + 1);
  }
}

void ShiftStrip() {
  uint8_t* page = screen::ComposePage;
  // One run of bytes, ascending: each row's last pixel takes the first pixel
  // of the row below, which the left-edge clear has kept at 0.
  for (unsigned l = kStripFirst; l <= kStripLast; ++l) page[l] = page[l + 1];
  for (int row = 189; row <= 197; ++row) page[row * screen::kWidth] = 0;
}

void FeedGlyph() {
  GlyphTimer = Wrap16(GlyphTimer + 1);
  if (GlyphTimer < kFramesPerGlyph) return;
  GlyphTimer = 0;
  // A text shorter than the feed's starting index is read only where it
  // holds bytes: one character repeats, an empty text feeds nothing.
  if (TextIndex >= assets::ScrollTextLength) TextIndex = 0;
  if (assets::ScrollTextLength <= 0) return;
  const int16_t glyph = assets::GlyphIndex(assets::ScrollText[TextIndex]);
  const auto r = static_cast<int16_t>(show::Random(2));
  assets::DrawGlyph(glyph, kGlyphX, static_cast<int16_t>(kGlyphY - r));
  TextIndex = Wrap16(TextIndex + 1);
  if (TextIndex >= assets::ScrollTextLength) TextIndex = 0;
}

}  // namespace

void BeginCurveScroller() {
  LeaveRequested = false;
  SceneDone = false;
  DrawDriftSteps();
  BoxSize = 1;
  GlyphTimer = 0;
  TextIndex = 1;
  show::Randomize();
  if (assets::ScrollTextLength > 0)
    assets::DrawGlyph(assets::GlyphIndex(assets::ScrollText[0]), kGlyphX, kGlyphY);
  PulseCount = 0;
  PulseActive = false;
  BoxSizeStep = 1;
  StartSongSilent(2);
  PulseStart = TimeOfDay();
  PulseInterval = 23;
  MusicVolume = 0;
}

void ComposeCurveFrame() {
  if (!LeaveRequested)
    Rise();
  else
    Fall();
  Drift();
  Pulse();
  screen::ClearPage(screen::EffectPage, 0);
  Boxes();
  ShiftStrip();
  FeedGlyph();
  CurveFrame = Wrap16(CurveFrame + 1);
  if (CurveFrame >= kFramesToShow) LeaveRequested = true;
  screen::CopyUpperPage(screen::EffectPage, screen::ComposePage);
}

void CurveScroller() {
  BeginCurveScroller();
  do {
    ComposeCurveFrame();
    // Paced to the display: one frame a refresh on every machine, so the
    // frame-counted rise, fall, drift and scroll keep the speed they had on
    // the machines of the time instead of racing on a fast one.
    screen::AwaitRetrace();
    screen::CopyPage(screen::ComposePage, screen::VgaPage);
  } while (!SceneDone);
}

}  // namespace scenes
