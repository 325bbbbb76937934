// The four scenes of the show, in the order they play.
#pragma once

namespace scenes {

// Start-up step of the curve scroller: fills its table before graphics mode.
void BuildCurveTable();

void TitleSequence();
void CurveScroller();
void PictureScene();
void EndScroller();

}  // namespace scenes
