/*
 * Checks a block that shows three amounts, their difference, a double underline and a stamp. One
 * set() call fills the texts, and its optional verdict picks the theme colour shared by
 * difference, underline and stamp. The fixture switches the global theme, while painted() and
 * inked() turn a widget into pixels that can be counted. The block is not shown, so tests polish
 * styles and activate the layout by hand where they need real colours or sizes.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLayout>

#include "app/main/app_object.h"
#include "app/theme/theme.h"
#include "app/widgets/recon_block.h"

namespace theme = app::theme;
using app::widgets::DoubleRule;
using app::widgets::ReconBlock;
using app::widgets::Stamp;

namespace {

const QString EN_DASH = QString::fromUtf8("\u2013");

// The theme is global state, so light is restored after a test as well as set before it; a test
// that ends in dark would otherwise leak into the next.
struct Recon : ::testing::Test {
  void SetUp() override { use("light"); }
  void TearDown() override { use("light"); }
  static void use(const char* mode) {
    theme::use(mode);
    app::main::apply_theme(qobject_cast<QApplication*>(QCoreApplication::instance()));
  }
};

// The widget painted on a transparent image, so only what it draws shows.
QImage painted(QWidget& w) {
  QImage image(w.size(), QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  // DrawChildren without DrawWindowBackground leaves the widget's background out, so untouched
  // pixels keep alpha 0.
  w.render(&image, {}, {}, QWidget::DrawChildren);
  return image;
}

// Pixels of roughly `ink`'s hue that the painter laid down.
int inked(const QImage& image, const QColor& ink) {
  int n = 0;
  for (int x = 0; x < image.width(); ++x)
    for (int y = 0; y < image.height(); ++y) {
      const QColor c = image.pixelColor(x, y);
      // Faint antialiased edges are dropped. ARGB32 stores colour apart from alpha, so a
      // translucent pixel above the limit still shows the ink's hue.
      if (c.alpha() < 120) continue;
      // The comparison adds 0 or 1: channels off by 10, 10 and 10 sum to 30 and count, while 20,
      // 10 and 10 make 40 and do not.
      n += std::abs(c.red() - ink.red()) + std::abs(c.green() - ink.green()) + std::abs(c.blue() - ink.blue()) < 40;
    }
  return n;
}

TEST_F(Recon, ANewBlockShowsDashesAndNoStamp) {
  ReconBlock block;
  EXPECT_EQ(block.objectName(), "Recon");
  for (const char* key : {"bank", "expected", "books"}) {
    ASSERT_TRUE(block.rows.count(key)) << key;
    EXPECT_EQ(block.rows.at(key)->text(), EN_DASH) << key;
    EXPECT_EQ(block.rows.at(key)->objectName(), "ReconAmt");
  }
  EXPECT_EQ(block.rows.size(), 3u);
  EXPECT_EQ(block.diff->text(), EN_DASH);
  EXPECT_EQ(block.note->text(), "");
  EXPECT_TRUE(block.stamp->isHidden());
  EXPECT_EQ(block.rule->color, QColor(theme::TEXT));
  EXPECT_EQ(block.rule->width(), 120);
}

TEST_F(Recon, TheVerdictColoursTheDifferenceTheRuleAndTheStamp) {
  const struct {
    std::optional<bool> ok;
    // Pointers, because use() changes the strings behind these names: the table is built once, and
    // reading through it after the switch gives the colour of the mode in force.
    const QString* colour;
    const char* stamp;
  } cases[] = {
      {std::nullopt, &theme::TEXT, ""},
      {false, &theme::DEBIT, "Not tallied"},
      {true, &theme::CREDIT, "Tallied"},
  };
  for (const char* mode : {"light", "dark"}) {
    use(mode);
    ReconBlock block;
    // One block goes through the three verdicts in turn, so a colour left over from the previous
    // set() would show.
    for (const auto& c : cases) {
      block.set("\u20B912,34,567.00", "\u20B912,34,567.00", "\u20B912,30,000.00", "\u20B9-4,567.00", c.ok,
                "check the lines in Review");
      const std::string what = std::string(mode) + ' ' + c.stamp;
      EXPECT_EQ(block.rows.at("bank")->text(), "\u20B912,34,567.00");
      EXPECT_EQ(block.rows.at("books")->text(), "\u20B912,30,000.00");
      EXPECT_EQ(block.diff->text(), "\u20B9-4,567.00");
      EXPECT_EQ(block.note->text(), "check the lines in Review");
      // Style sheet colours reach a label's palette when it is polished, which normally waits
      // until it is shown.
      block.diff->ensurePolished();
      EXPECT_EQ(block.diff->palette().color(QPalette::WindowText), QColor(*c.colour)) << what;
      EXPECT_EQ(block.rule->color, QColor(*c.colour)) << what;
      EXPECT_EQ(block.stamp->text, c.stamp) << what;
      EXPECT_EQ(block.stamp->isHidden(), !c.ok.has_value()) << what;
      if (c.ok) {
        EXPECT_EQ(block.stamp->color, QColor(*c.colour)) << what;
      }
    }
  }
}

TEST_F(Recon, EachSetReplacesTheStamp) {
  ReconBlock block;
  block.set("1", "2", "3", "4", false);
  block.set("1", "2", "3", "4", true);
  EXPECT_FALSE(block.stamp->isHidden());
  EXPECT_EQ(block.stamp->text, "Tallied");
  EXPECT_EQ(block.stamp->color, QColor(theme::CREDIT));
  block.set(EN_DASH, EN_DASH, EN_DASH, EN_DASH, std::nullopt, "shown after matching with Tally");
  EXPECT_TRUE(block.stamp->isHidden());
  EXPECT_EQ(block.note->text(), "shown after matching with Tally");
}

TEST_F(Recon, TheStampIsDrawnInItsInkOnlyWhenItSaysSomething) {
  QWidget holder;
  // The holder owns the stamp and deletes it. It is not shown itself, hence isVisibleTo() below.
  Stamp& stamp = *new Stamp(&holder);
  EXPECT_EQ(stamp.size(), QSize(104, 40));
  EXPECT_TRUE(stamp.isVisibleTo(&holder)) << "a stamp made by itself starts shown";
  const QImage empty = painted(stamp);
  for (int x = 0; x < empty.width(); ++x)
    for (int y = 0; y < empty.height(); ++y) ASSERT_EQ(empty.pixelColor(x, y).alpha(), 0);

  stamp.set("Not tallied", theme::DEBIT);
  const QImage image = painted(stamp);
  EXPECT_GT(inked(image, QColor(theme::DEBIT)), 150);
  EXPECT_EQ(inked(image, QColor(theme::CREDIT)), 0);
  // Tilted: the frame's top edge sits lower on the left than on the right.
  auto first_inked_row = [&](int x) {
    for (int y = 0; y < image.height(); ++y)
      if (image.pixelColor(x, y).alpha() > 120) return y;
    return -1;
  };
  // Rows count downwards, so a larger result is lower. Columns 20 and 84 lie 20 px from either
  // side of the 104 px width.
  EXPECT_GT(first_inked_row(20), first_inked_row(84));
  // The ink is not quite opaque, as a stamp is.
  int opaque = 0;
  for (int x = 0; x < image.width(); ++x)
    for (int y = 0; y < image.height(); ++y) opaque += image.pixelColor(x, y).alpha() == 255;
  EXPECT_EQ(opaque, 0);
}

TEST_F(Recon, TheDoubleRuleIsTwoLinesThreePixelsApart) {
  DoubleRule rule(50);
  EXPECT_EQ(rule.size(), QSize(50, 6));
  rule.color = QColor(theme::DEBIT);
  const QImage image = painted(rule);
  for (int y = 0; y < 6; ++y) {
    const bool line = y == 1 || y == 4;
    // Both ends and the middle are probed, so a line that stops short of the 50 px fails.
    for (int x : {0, 25, 49})
      EXPECT_EQ(image.pixelColor(x, y), line ? QColor(theme::DEBIT) : QColor(Qt::transparent)) << x << ',' << y;
  }
}

// A crore-sized amount is shown whole, and the underline stays 120 px under
// the right end of the difference.
TEST_F(Recon, LongIndianAmountsAreNotClippedAndTheRuleStaysRightAligned) {
  ReconBlock block;
  const QString big = QString::fromUtf8("\u20B91,23,45,67,890.55");
  block.set(big, big, big, QString::fromUtf8("\u20B9-1,23,45,67,890.55"), false, "check the lines in Review");
  // Polishing first lets styled fonts count in the size hint, which then sets the narrowest size
  // to test.
  block.ensurePolished();
  block.resize(block.minimumSizeHint());
  EXPECT_GE(block.width(), 330);
  // Layouts normally run from posted events; activate() places the children at once, before they
  // are measured.
  block.layout()->activate();
  for (const auto& [key, label] : block.rows)
    EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text())) << key.toStdString();
  EXPECT_GE(block.diff->width(), block.diff->fontMetrics().horizontalAdvance(block.diff->text()));
  EXPECT_EQ(block.rule->width(), 120);
  EXPECT_EQ(block.rule->geometry().right(), block.diff->geometry().right());

  block.resize(900, block.height());
  block.layout()->activate();
  EXPECT_EQ(block.rule->width(), 120);
  EXPECT_EQ(block.rule->geometry().right(), block.diff->geometry().right());
  block.resize(100, block.height());
  EXPECT_EQ(block.minimumWidth(), 330);
}

TEST_F(Recon, ColoursAreThoseOfTheThemeAtTheCall) {
  ReconBlock block;
  block.set("1", "2", "3", "4", true);
  // The rule holds the colour it got at set(), so a theme switch needs another set() before dark's
  // #4CC38A replaces light's #16845B.
  use("dark");
  EXPECT_EQ(block.rule->color, QColor("#16845B")) << "kept until the next set";
  block.set("1", "2", "3", "4", true);
  EXPECT_EQ(block.rule->color, QColor("#4CC38A"));
}

}  // namespace
