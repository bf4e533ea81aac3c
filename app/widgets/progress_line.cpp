/*
 * Draws a thin progress bar that either sweeps a segment across or fills up to a value. The
 * setters only record the mode and target; each advance call moves the picture one step and
 * repaints, so the speed depends on how often the owner calls it.
 */
#include "app/widgets/progress_line.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "app/theme/theme.h"

namespace app::widgets {

namespace {
constexpr double SWEEP_STEP = 0.012;
constexpr double GLIDE = 0.18;
constexpr double SEGMENT = 0.28;
}  // namespace

ProgressLine::ProgressLine() { setFixedHeight(6); }

void ProgressLine::set_color(const std::optional<QString>& c) {
  color = c;
  update();
}

void ProgressLine::set_indeterminate() { indeterminate = true; }

void ProgressLine::reset() { value = target = 0.0; }

void ProgressLine::set_value(double v) {
  // Leaving the sweep, the fill grows from empty rather than from an old value.
  if (indeterminate) value = 0.0;
  indeterminate = false;
  target = std::max(0.0, std::min(1.0, v));
}

void ProgressLine::advance() {
  if (indeterminate)
    phase = std::fmod(phase + SWEEP_STEP, 1.0);
  else
    value += (target - value) * GLIDE;
  update();
}

void ProgressLine::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  const double w = width(), h = height();
  p.setBrush(QColor(theme::RULE_SOFT));
  p.drawRoundedRect(QRectF(0, 0, w, h), h / 2, h / 2);
  p.setBrush(QColor(color && !color->isEmpty() ? *color : theme::LEDGER));
  if (indeterminate) {
    const double seg = w * SEGMENT;
    // Runs from just outside the left edge at phase 0 to the right edge at 1.
    const double x = -seg + (w + seg) * phase;
    p.setClipRect(QRectF(0, 0, w, h));
    p.drawRoundedRect(QRectF(x, 0, seg, h), h / 2, h / 2);
  } else if (value > 0.002) {
    p.drawRoundedRect(QRectF(0, 0, std::max(h, w * value), h), h / 2, h / 2);
  }
}

}  // namespace app::widgets
