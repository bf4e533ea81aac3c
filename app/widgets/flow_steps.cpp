/*
 * Paints the step tracker from the widget's fields in two passes: the lines between the circles,
 * then each circle with its label below. The running step's index decides which of four looks a
 * circle gets, and the phase turns the arc and moves the dot on the line ahead. advance steps the
 * phase and asks for a repaint, so the owner has to keep calling it for the picture to move.
 */
#include "app/widgets/flow_steps.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "app/theme/theme.h"

namespace app::widgets {

namespace {
// Circle radius, distance of the outer centres from the widget's sides, and height of the centres,
// in pixels.
constexpr double R = 11;
constexpr double SIDE = 46;
constexpr double Y = 14;
constexpr double PHASE_STEP = 0.06;
const QColor WHITE(QStringLiteral("#FFFFFF"));

QPen round_pen(const QColor& c, double width) { return QPen(c, width, Qt::SolidLine, Qt::RoundCap); }

void draw_done(QPainter& p, double x, const QColor& ledger) {
  p.setPen(Qt::NoPen);
  p.setBrush(ledger);
  p.drawEllipse(QPointF(x, Y), R, R);
  QPainterPath tick;
  tick.moveTo(x - 4.5, Y + 0.3);
  tick.lineTo(x - 1.2, Y + 3.6);
  tick.lineTo(x + 5, Y - 3.4);
  p.setPen(QPen(WHITE, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  p.drawPath(tick);
}

void draw_troubled(QPainter& p, double x) {
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(theme::AMBER));
  p.drawEllipse(QPointF(x, Y), R, R);
  p.setPen(QPen(WHITE, 2.4, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(x, Y - 5.5), QPointF(x, Y + 1.5));
  p.setPen(Qt::NoPen);
  p.setBrush(WHITE);
  p.drawEllipse(QPointF(x, Y + 5), 1.4, 1.4);
}

void draw_running(QPainter& p, double x, const QColor& ledger, double phase) {
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(theme::LEDGER_TINT));
  p.drawEllipse(QPointF(x, Y), R, R);
  p.setPen(QPen(QColor(theme::LEDGER_SOFT), 2.4));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QPointF(x, Y), R - 1, R - 1);
  p.setPen(round_pen(ledger, 2.4));
  // Qt counts arcs in sixteenths of a degree, anticlockwise, so 1600 is 100 degrees and the minus
  // turns it clockwise: phase 0.25 starts it at -90 degrees.
  p.drawArc(QRectF(x - 10, Y - 10, 20, 20), int(-phase * 360 * 16), 1600);
  p.setPen(Qt::NoPen);
  p.setBrush(ledger);
  p.drawEllipse(QPointF(x, Y), 3, 3);
}

void draw_waiting(QPainter& p, double x, int number, const QColor& rule, const QColor& muted, const QFont& label_font) {
  p.setPen(QPen(rule, 2));
  p.setBrush(WHITE);
  // The pen is 2 wide and straddles the outline, so radius R - 1 ends at R, level with the filled
  // circles.
  p.drawEllipse(QPointF(x, Y), R - 1, R - 1);
  // The numeral takes the label font as it stands, so it carries the weight
  // of the label drawn just before it.
  QFont numeral = label_font;
  numeral.setPixelSize(11);
  p.setFont(numeral);
  p.setPen(muted);
  p.drawText(QRectF(x - 11, Y - 11, 22, 22), Qt::AlignCenter, QString::number(number));
}
}  // namespace

FlowSteps::FlowSteps() { setFixedHeight(58); }

void FlowSteps::set_steps(const QStringList& l) {
  labels = l;
  // The marks are step indexes and would otherwise land on the new labels.
  troubled.clear();
  update();
}

void FlowSteps::advance() {
  // Wraps below 1, so a full turn takes about 17 calls.
  phase = std::fmod(phase + PHASE_STEP, 1.0);
  update();
}

void FlowSteps::paintEvent(QPaintEvent*) {
  const qsizetype n = labels.size();
  if (n == 0) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const double w = width();
  const auto centre = [&](qsizetype i) {
    // Three steps in a width of 400 are centred at 46, 200 and 354; a single step sits in the
    // middle.
    return n == 1 ? w / 2 : SIDE + (w - 2 * SIDE) * double(i) / double(std::max<qsizetype>(1, n - 1));
  };
  const QColor ledger(theme::LEDGER), rule(theme::RULE), muted(theme::MUTED);

  for (qsizetype i = 0; i + 1 < n; ++i) {
    // Each line stops 4 pixels short of the circles at both ends.
    const double x1 = centre(i) + R + 4, x2 = centre(i + 1) - R - 4;
    const QLineF line(x1, Y, x2, Y);
    p.setPen(round_pen(rule, 2));
    p.drawLine(line);
    if (i < current) {
      p.setPen(round_pen(ledger, 2));
      p.drawLine(line);
    } else if (i == current) {
      p.setPen(QPen(QColor(theme::LEDGER_SOFT), 2));
      p.drawLine(line);
      QColor dot = ledger;
      // The dot fades as it travels and is nearly gone when it reaches the next circle.
      dot.setAlphaF(float(std::max(0.0, 1.0 - phase)));
      p.setPen(Qt::NoPen);
      p.setBrush(dot);
      p.drawEllipse(QPointF(x1 + (x2 - x1) * phase, Y), 2.6, 2.6);
    }
  }

  QFont label_font = p.font();
  label_font.setPixelSize(12);
  for (qsizetype i = 0; i < n; ++i) {
    const double x = centre(i);
    // A mark on the running step or a later one has no effect until that step is passed.
    if (i < current && troubled.contains(int(i)))
      draw_troubled(p, x);
    else if (i < current)
      draw_done(p, x, ledger);
    else if (i == current)
      draw_running(p, x, ledger, phase);
    else
      draw_waiting(p, x, int(i) + 1, rule, muted, label_font);
    label_font.setWeight(i == current ? QFont::DemiBold : QFont::Normal);
    p.setFont(label_font);
    p.setPen(QColor(i == current ? theme::TEXT : i < current ? theme::TEXT_2 : theme::MUTED));
    p.drawText(QRectF(x - 60, Y + R + 8, 120, 18), Qt::AlignHCenter | Qt::AlignTop, labels[i]);
  }
}

}  // namespace app::widgets
