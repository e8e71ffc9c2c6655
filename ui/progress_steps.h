// The main window's progress bar in whole steps, as both views draw it. The logic keeps the exact
// single-precision maximum and value; a view shows them in kProgressSteps steps, and paints at once
// (a run does not return to the event loop) only when the bar has moved by one of
// kPaintedProgressSteps visible steps, so that a long text does not spend its time painting.
#pragma once

#include <algorithm>
#include <cmath>

namespace orvanta::ui {

constexpr int kProgressSteps = 1000;
constexpr int kPaintedProgressSteps = 100;

// The bar's step for `value` of `max`, 0 to kProgressSteps; 0 when `max` is not positive.
inline int progressStep(float value, float max) {
  const float fraction = max > 0.0f ? value / max : 0.0f;
  return std::clamp(static_cast<int>(std::lround(fraction * kProgressSteps)), 0, kProgressSteps);
}

// The visible step that `step` falls in: a view paints at once when this changes.
inline int paintedProgressStep(int step) { return step * kPaintedProgressSteps / kProgressSteps; }

}  // namespace orvanta::ui
