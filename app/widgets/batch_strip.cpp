/*
 * Keeps one state word per batch and paints each as a rounded box, with its number, a tick or a
 * cross. The setters change `states` and ask for a repaint; `advance`, called repeatedly from
 * outside, moves `phase`, which the paint turns into the opacity of a running box.
 */
#include "app/widgets/batch_strip.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "app/theme/theme.h"

namespace app::widgets {

namespace {
constexpr double GAP = 4;
constexpr double PULSE_STEP = 0.05;
constexpr double LABEL_MIN_WIDTH = 18;

// "wait" and any unknown word fall through to the grey rule colour.
QColor box_colour(const QString& state) {
  if (state == u"ok") return QColor(theme::CREDIT);
  if (state == u"run") return QColor(theme::AMBER);
  if (state == u"fail") return QColor(theme::DEBIT);
  return QColor(theme::RULE);
}
}  // namespace

BatchStrip::BatchStrip() {
  setFixedHeight(22);
  hide();
}

// Zero or a negative count leaves the list empty and the strip hidden.
void BatchStrip::set_batches(int n) {
  states = QStringList();
  for (int i = 0; i < n; ++i) states << QStringLiteral("wait");
  setVisible(n > 1);
  update();
}

void BatchStrip::mark(int i, const QString& state) {
  if (i < 0 || i >= states.size()) return;
  states[i] = state;
  update();
}

// Batches still waiting or running also become "ok".
void BatchStrip::all_done() {
  for (QString& s : states)
    if (s != u"fail") s = QStringLiteral("ok");
  update();
}

void BatchStrip::advance() {
  phase = std::fmod(phase + PULSE_STEP, 1.0);
  if (states.contains(QStringLiteral("run"))) update();
}

void BatchStrip::paintEvent(QPaintEvent*) {
  const qsizetype n = states.size();
  if (n == 0) return;
  // With a width of 200 and 5 batches, each box is (200 - 16) / 5 = 36.8 wide.
  const double w = (width() - GAP * double(n - 1)) / double(n);
  // More batches than the strip has room for: no box could be drawn honestly.
  if (w <= 0) return;
  const double h = height();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QFont f = p.font();
  // A font sized in pixels reports -1 points, so the floor of 7 also covers that case.
  f.setPointSizeF(std::max(7.0, f.pointSizeF() - 1));
  f.setBold(true);
  p.setFont(f);
  for (qsizetype i = 0; i < n; ++i) {
    const QString& s = states[i];
    QColor c = box_colour(s);
    // Opacity falls from 1.0 at phase 0 to 0.55 at phase 0.5 and climbs back, so the wrap to 0
    // shows no jump.
    if (s == u"run") c.setAlphaF(float(0.55 + 0.45 * std::abs(1 - 2 * phase)));
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    const QRectF box(double(i) * (w + GAP), 0, w, h);
    p.drawRoundedRect(box, 5, 5);
    if (w < LABEL_MIN_WIDTH) continue;
    const QString label = s == u"ok" ? QStringLiteral("\u2713") : s == u"fail" ? QStringLiteral("\u2717") : QString::number(i + 1);
    p.setPen(QColor(s == u"wait" ? theme::MUTED : QStringLiteral("#FFFFFF")));
    p.drawText(box, Qt::AlignCenter, label);
  }
}

}  // namespace app::widgets
