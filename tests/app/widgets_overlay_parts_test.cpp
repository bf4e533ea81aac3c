// The overlay's three drawn parts: the step tracker, the progress line and
// the batch strip, down to the pixels that carry meaning.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "app/theme/theme.h"
#include "app/widgets/batch_strip.h"
#include "app/widgets/flow_steps.h"
#include "app/widgets/progress_line.h"
#include "tests/support/qt_print.h"

namespace app::widgets {
namespace {

// Keeps the widget's own height and changes just the width. Leaving out DrawWindowBackground keeps
// unpainted pixels transparent, which is what blank and the alpha checks rely on.
QImage paint(QWidget& w, int width) {
  w.resize(width, w.height());
  QImage img(w.size(), QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  w.render(&img, {}, {}, QWidget::DrawChildren);
  return img;
}

// Full opacity is required too, so a half-transparent edge pixel fails even when its colour
// matches.
bool near(QRgb got, const QString& want, int tolerance = 3) {
  const QColor w(want);
  return std::abs(qRed(got) - w.red()) <= tolerance && std::abs(qGreen(got) - w.green()) <= tolerance &&
         std::abs(qBlue(got) - w.blue()) <= tolerance && qAlpha(got) == 255;
}

bool blank(const QImage& img) {
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (qAlpha(img.pixel(x, y)) != 0) return false;
  return true;
}

// The five centres are 117 px apart: (560 - 2 * 46) / 4. Samples are taken a few pixels off a
// centre where the middle of the disc carries a mark of its own.
TEST(FlowSteps, StepsByStateAcrossTheWidth) {
  theme::use("light");
  FlowSteps flow;
  EXPECT_TRUE(blank(paint(flow, 560))) << "no labels, nothing drawn";
  QStringList labels = {"Open", "Pages", "Lines", "Check", "Match"};
  flow.set_steps(labels);
  labels[0] = "changed";
  EXPECT_EQ(flow.labels[0], "Open") << "the tracker keeps its own copy";
  // Steps 0 and 1 are now done, 2 is running, 3 and 4 are waiting.
  flow.current = 2;
  const QImage img = paint(flow, 560);
  // Centres at 46, 163, 280, 397, 514 on y 14.
  EXPECT_TRUE(near(img.pixel(46 + 8, 14), theme::LEDGER)) << "done disc";
  EXPECT_TRUE(near(img.pixel(280, 14), theme::LEDGER)) << "running centre dot";
  EXPECT_TRUE(near(img.pixel(280 + 6, 14), theme::LEDGER_TINT)) << "running disc";
  EXPECT_TRUE(near(img.pixel(397 - 6, 14 - 2), "#FFFFFF")) << "waiting circle";
  EXPECT_TRUE(near(img.pixel(100, 14), theme::LEDGER)) << "connector behind a done step";
  EXPECT_TRUE(near(img.pixel(460, 14), theme::RULE)) << "connector between waiting steps";
  // Connector 2 joins the centres 280 and 397, so half-way is x 338.
  flow.phase = 0.5;
  const QImage later = paint(flow, 560);
  EXPECT_FALSE(near(later.pixel(338, 14), theme::LEDGER_SOFT)) << "the travelling dot half-way along connector 2";

  // An index equal to the number of steps means that all of them are done, the last connector
  // included.
  flow.current = 5;
  const QImage done = paint(flow, 560);
  EXPECT_TRUE(near(done.pixel(514 + 8, 14), theme::LEDGER));
  EXPECT_TRUE(near(done.pixel(460, 14), theme::LEDGER));

  flow.set_steps({"Only"});
  flow.current = 0;
  EXPECT_TRUE(near(paint(flow, 400).pixel(200 + 6, 14), theme::LEDGER_TINT)) << "one step stands at half the width";
}

TEST(FlowSteps, PhaseWrapsAfterSeventeenSteps) {
  FlowSteps flow;
  // Each call adds 0.06: sixteen give 0.96, and the seventeenth reaches 1.02, which wraps to 0.02
  // and keeps the excess instead of restarting at 0.
  for (int i = 0; i < 16; ++i) flow.advance();
  EXPECT_NEAR(flow.phase, 0.96, 1e-9);
  flow.advance();
  EXPECT_NEAR(flow.phase, 0.02, 1e-9);
}

TEST(ProgressLine, ValuesGlideAndClamp) {
  ProgressLine line;
  line.set_value(1.5);
  EXPECT_EQ(line.target, 1.0);
  line.set_value(-0.3);
  EXPECT_EQ(line.target, 0.0);
  line.set_indeterminate();
  line.value = 0.4;
  line.set_value(0.6);
  EXPECT_EQ(line.value, 0.0) << "after indeterminate the bar restarts";
  // Each step covers 18% of the remaining distance: 0.6 * 0.18 = 0.108, then 0.108 + 0.492 * 0.18
  // = 0.19656. The same rule runs downwards below: 0.5 - 0.3 * 0.18 = 0.446.
  line.advance();
  EXPECT_NEAR(line.value, 0.108, 1e-12);
  line.advance();
  EXPECT_NEAR(line.value, 0.19656, 1e-12);
  line.value = 0.5;
  line.set_value(0.2);
  line.advance();
  EXPECT_NEAR(line.value, 0.446, 1e-12);

  ProgressLine sliding;
  // A new line is indeterminate, so advance moves its phase by 0.012 a call: 83 calls give 0.996,
  // and the next wraps 1.008 to 0.008.
  for (int i = 0; i < 83; ++i) sliding.advance();
  EXPECT_NEAR(sliding.phase, 0.996, 1e-9);
  sliding.advance();
  EXPECT_NEAR(sliding.phase, 0.008, 1e-9);
  sliding.reset();
  EXPECT_TRUE(sliding.indeterminate);
}

TEST(ProgressLine, PaintsTheTrackTheDotTheBarAndTheSegment) {
  theme::use("light");
  ProgressLine line;
  line.set_value(0.5);
  // Setting value directly skips the glide, so each picture shows an exact position. The bar
  // appears somewhere between 0.002 and 0.003; 0.003 of 600 px is under 2 px, so it is widened to
  // a dot.
  line.value = 0.002;
  QImage img = paint(line, 600);
  EXPECT_TRUE(near(img.pixel(3, 3), theme::RULE_SOFT)) << "at 0.002 only the track";
  line.value = 0.003;
  img = paint(line, 600);
  EXPECT_TRUE(near(img.pixel(3, 3), theme::LEDGER)) << "a round dot as wide as the line is high";
  EXPECT_TRUE(near(img.pixel(9, 3), theme::RULE_SOFT));
  line.value = 0.5;
  line.set_color(theme::CREDIT);
  img = paint(line, 600);
  EXPECT_TRUE(near(img.pixel(290, 3), theme::CREDIT));
  EXPECT_TRUE(near(img.pixel(310, 3), theme::RULE_SOFT));
  // An empty colour brings back the default one.
  line.set_color(QString());
  EXPECT_TRUE(near(paint(line, 600).pixel(290, 3), theme::LEDGER));

  line.set_indeterminate();
  // At half phase the segment is centred: (600 - 168) / 2 = 216. The samples lie a few pixels
  // inside and outside its two ends.
  line.phase = 0.5;  // segment 168 px wide from x 216 to 384
  img = paint(line, 600);
  EXPECT_TRUE(near(img.pixel(220, 3), theme::LEDGER));
  EXPECT_TRUE(near(img.pixel(380, 3), theme::LEDGER));
  EXPECT_TRUE(near(img.pixel(200, 3), theme::RULE_SOFT));
  EXPECT_TRUE(near(img.pixel(400, 3), theme::RULE_SOFT));
}

TEST(BatchStrip, StatesAndVisibility) {
  BatchStrip strip;
  EXPECT_TRUE(strip.isHidden());
  // A single batch gets a state, but the strip stays hidden because there is nothing to compare it
  // with.
  strip.set_batches(1);
  EXPECT_EQ(strip.states, QStringList{"wait"});
  EXPECT_TRUE(strip.isHidden());
  strip.set_batches(-2);
  EXPECT_TRUE(strip.states.isEmpty());
  strip.set_batches(4);
  EXPECT_FALSE(strip.isHidden());
  // Positions are zero-based, so -1 and 4 lie outside four batches and must be ignored.
  strip.mark(-1, "ok");
  strip.mark(4, "ok");
  strip.mark(0, "ok");
  strip.mark(1, "run");
  strip.mark(3, "fail");
  // Running and waiting batches both become ok, while the failed one keeps its state.
  strip.all_done();
  EXPECT_EQ(strip.states, (QStringList{"ok", "ok", "ok", "fail"}));
  // Twenty calls must land the phase on 0 again, within rounding, and not on 1.
  for (int i = 0; i < 20; ++i) strip.advance();
  EXPECT_NEAR(strip.phase, 0.0, 1e-9);
}

TEST(BatchStrip, BoxesColoursAndLabels) {
  theme::use("light");
  BatchStrip strip;
  // Two gaps of 4 px leave 592 px for three boxes, 197.33 px each, so x 199 falls in the first
  // gap.
  strip.set_batches(3);
  QImage img = paint(strip, 600);  // boxes 197.33 px wide at 0, 201.33, 402.67
  EXPECT_TRUE(near(img.pixel(10, 3), theme::RULE));
  EXPECT_EQ(qAlpha(img.pixel(199, 11)), 0) << "the gap";
  EXPECT_TRUE(near(img.pixel(410, 3), theme::RULE));
  strip.mark(0, "run");
  strip.mark(1, "ok");
  strip.mark(2, "fail");
  strip.phase = 0.0;
  img = paint(strip, 600);
  EXPECT_TRUE(near(img.pixel(10, 3), theme::AMBER)) << "a running box is opaque at phase 0";
  EXPECT_TRUE(near(img.pixel(210, 3), theme::CREDIT));
  EXPECT_TRUE(near(img.pixel(410, 3), theme::DEBIT));
  strip.phase = 0.5;
  img = paint(strip, 600);
  // A running box fades with the phase: fully opaque at 0, and about 140 of 255 half-way through.
  EXPECT_NEAR(qAlpha(img.pixel(10, 3)), 0.55 * 255, 2);
}

TEST(BatchStrip, MoreBatchesThanFitDrawNothing) {
  BatchStrip strip;
  // 126 boxes need 125 gaps, and 125 * 4 px uses up all 500 px, leaving no width for a box.
  strip.set_batches(126);  // 500 px hold at most 125 gaps of 4 px
  EXPECT_TRUE(blank(paint(strip, 500)));
  strip.set_batches(23);
  // 22 gaps take 88 px, and the remaining 412 px over 23 boxes give 17.9 px each.
  const QImage narrow = paint(strip, 500);  // 17.9 px boxes: drawn, unlabelled
  EXPECT_FALSE(blank(narrow));
}

}  // namespace
}  // namespace app::widgets
